// The bulk line search against the simple rule it stands in for:
// read_lines_until against its loop of look-ahead and line reading on a model
// of the rules, on random texts and every block boundary. A marker holding a
// line break takes the line by line way, any other the block by block way.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fake/chunked_source.h"
#include "fake/text_reading.h"
#include "text/text_input.h"

namespace ombrelta {
namespace {

using testing::chunked_input;
using testing::LineModel;
using testing::pass_over;
using testing::read_rest;

constexpr std::size_t kBlock = 64 * 1024;

// A text of pieces that make every case likely: markers whole and broken,
// line ends of every kind, white space, Ctrl-Z, and runs that put a marker
// just inside or just past the first 255 bytes of a line.
std::string random_text(std::mt19937& random, int pieces) {
  static const std::vector<std::string> kPieces = {"<title>",
                                                   "<title",
                                                   "title>",
                                                   "name",
                                                   "nam",
                                                   "=",
                                                   "<",
                                                   ">",
                                                   "x",
                                                   "ab",
                                                   "\r",
                                                   "\n",
                                                   "\r\n",
                                                   " ",
                                                   "\t",
                                                   " \t ",
                                                   "\x1a",
                                                   "\xe6",
                                                   std::string(248, 'y'),
                                                   std::string(252, 'z')};
  std::string text;
  for (int i = 0; i < pieces; ++i) {
    const std::string& piece = kPieces[random() % kPieces.size()];
    // Ctrl-Z ends the text: keep it rare so that most texts run long.
    if (piece == "\x1a" && random() % 8 != 0) continue;
    text += piece;
  }
  return text;
}

// Both ways from the same start, `skip` bytes in, `line` as given: the
// buffered reading and the loop of look-ahead and line reading on the model.
void expect_same(const std::string& text, std::size_t chunk, std::size_t skip, const NameText& line,
                 std::string_view marker) {
  LineModel model(text);
  TextInput bulk = chunked_input(text, chunk);
  model.pass_over(skip);
  pass_over(bulk, skip);
  std::string want = line.str();
  while (model.more_text() && want.find(marker) == std::string::npos) want = model.read_line();
  NameText got = line;
  bulk.read_lines_until(got, marker);
  ASSERT_EQ(got.str(), want) << "chunk " << chunk << " skip " << skip << " marker " << marker;
  ASSERT_EQ(read_rest(bulk), model.rest()) << "chunk " << chunk << " skip " << skip;
}

TEST(ReadLinesUntil, AgreesWithTheLoopOfLookAheadAndReadLine) {
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    const std::string text = random_text(random, 1 + static_cast<int>(random() % 40));
    const std::size_t skip = random() % 4 == 0 ? random() % (text.size() + 1) : 0;
    for (std::string_view marker : {"<title>", "name", "\n"}) {
      for (const NameText& line : {NameText(), NameText("earlier"), NameText("has name")}) {
        for (std::size_t chunk : {1, 2, 3, 7, 64}) expect_same(text, chunk, skip, line, marker);
      }
    }
  }
}

TEST(ReadLinesUntil, AgreesAcrossBlocksOfALargeText) {
  std::mt19937 random(9);
  for (int round = 0; round < 40; ++round) {
    // About three blocks of lines, the marker (if any) somewhere near a
    // block boundary, and some white space or a Ctrl-Z at the end.
    std::string text;
    while (text.size() < 3 * kBlock) text += random_text(random, 20) + "\r\n";
    if (round % 3 != 0) {
      const std::size_t at = kBlock * (1 + random() % 2) - 300 + random() % 600;
      text.insert(at, round % 2 ? "<title>found</title>" : "\nname = 'x';");
    }
    if (round % 4 == 0) text += " \r\n\t\n";
    if (round % 5 == 0) text += "\x1a<title>after the end";
    for (std::string_view marker : {"<title>", "name", "\n"}) {
      for (std::size_t chunk : {kBlock, kBlock - 1, std::size_t{4093}}) {
        expect_same(text, chunk, 0, NameText(), marker);
      }
    }
  }
}

TEST(ReadLinesUntil, AMarkerCountsOnlyWithinTheFirst255BytesOfItsLine) {
  for (std::string_view marker : {"<title>", "name"}) {
    for (std::size_t before = 245; before <= 252; ++before) {
      const std::string line = std::string(before, 'x') + std::string(marker) + "\r\n";
      for (const std::string& text :
           {line + "last\n", "first\n" + line + "last\n", "first\r" + line + line + "\t\n"}) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{100}, kBlock}) {
          expect_same(text, chunk, 0, NameText(), marker);
        }
      }
    }
  }
}

TEST(ReadLinesUntil, ALineLongerThanABlock) {
  const std::string long_line(3 * kBlock, 'x');
  for (const std::string& text :
       {long_line + "\n<title>t\n", long_line + "<title>\nlast", "a\n" + long_line + "\n \n"}) {
    for (std::size_t chunk : {kBlock, std::size_t{1000}}) {
      expect_same(text, chunk, 0, NameText(), "<title>");
    }
  }
}

}  // namespace
}  // namespace ombrelta
