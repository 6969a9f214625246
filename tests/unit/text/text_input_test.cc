#include "text/text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/chunked_source.h"
#include "fake/fake_platform.h"
#include "fake/text_reading.h"
#include "platform/file_error.h"

namespace ombrelta {
namespace {

using testing::chunked_input;
using testing::FakePlatform;
using testing::pass_over;
using testing::read_rest;

constexpr std::size_t kBlock = 64 * 1024;
// Reads of these sizes put a block boundary at every position of a short text.
constexpr std::size_t kChunks[] = {1, 2, 3, 7, kBlock};

// Every byte the reading delivers, one at a time.
std::string read_one_by_one(TextInput& in) {
  std::string out;
  for (std::string_view b = in.peek_block(); !b.empty(); b = in.peek_block()) {
    out += b.front();
    in.skip(1);
  }
  return out;
}

// One step of reading lines: up to the first line that holds `marker`, from
// an empty line; the line last read and the text left after it.
struct Step {
  std::string marker;
  std::string line;
  std::string rest;
};

// The steps in turn; each one is checked on an input of its own, read up to
// there, so that the rest can be read whole.
void expect_steps(const std::string& text, std::size_t chunk, const std::vector<Step>& steps) {
  for (std::size_t k = 0; k < steps.size(); ++k) {
    TextInput in = chunked_input(text, chunk);
    NameText line;
    for (std::size_t j = 0; j <= k; ++j) {
      line = NameText();
      in.read_lines_until(line, steps[j].marker);
    }
    EXPECT_EQ(line.str(), steps[k].line) << "chunk " << chunk << " step " << k;
    EXPECT_EQ(read_rest(in), steps[k].rest) << "chunk " << chunk << " step " << k;
  }
}

TEST(TextInput, CtrlZEndsTheTextWhereverItStands) {
  struct Case {
    std::string text;
    std::string read;  // what is read before the end
  };
  const std::string big(kBlock, 'b');
  for (const Case& c : {Case{"", ""}, Case{"\x1a", ""},
                        Case{"ab\x1a"
                             "cd",
                             "ab"},
                        Case{"ab\x1a", "ab"},
                        Case{"ab\x1a\x1a"
                             "cd\n",
                             "ab"},
                        Case{big + "\x1a"
                                   "after",
                             big},
                        Case{big.substr(1) + "\x1a"
                                             "x",
                             big.substr(1)},
                        Case{big + "c\x1a", big + "c"}}) {
    for (std::size_t chunk : kChunks) {
      if (chunk < 3 && c.text.size() > 1000) continue;  // one byte per read is slow for big texts
      TextInput per_byte = chunked_input(c.text, chunk);
      EXPECT_EQ(read_one_by_one(per_byte), c.read) << "chunk " << chunk;
      TextInput bulk = chunked_input(c.text, chunk);
      EXPECT_EQ(read_rest(bulk), c.read) << "chunk " << chunk;
      EXPECT_TRUE(bulk.peek_block().empty());
      EXPECT_FALSE(bulk.more_text());
    }
  }
}

TEST(TextInput, LookAheadSeesPastWhiteSpaceOnlyAndConsumesNothing) {
  struct Case {
    std::string text;
    bool more;
  };
  const std::string blanks(kBlock + 10, ' ');
  for (const Case& c : {Case{"", false}, Case{" \t\r\n", false},
                        Case{" \t\r\n\x1a"
                             "text",
                             false},
                        Case{"\n\nx", true}, Case{"\v", true}, Case{"\f", true},
                        Case{"\x1a", false}, Case{blanks + "x", true}, Case{blanks, false},
                        Case{blanks + "\x1a"
                                      "x",
                             false}}) {
    for (std::size_t chunk : {std::size_t{3}, kBlock}) {
      TextInput in = chunked_input(c.text, chunk);
      EXPECT_EQ(in.more_text(), c.more);
      EXPECT_EQ(in.more_text(), c.more) << "asked twice";
      const std::string before_ctrl_z = c.text.substr(0, c.text.find('\x1a'));
      EXPECT_EQ(read_rest(in), before_ctrl_z) << "nothing consumed";
    }
  }
}

TEST(TextInput, LookAheadFromTheMiddleOfTheText) {
  TextInput in = chunked_input("title\n  \n\tintro", 2);
  EXPECT_EQ(in.peek_block().front(), 't');
  pass_over(in, 6);
  EXPECT_TRUE(in.more_text());
  EXPECT_EQ(read_rest(in), "  \n\tintro");
  EXPECT_FALSE(in.more_text());
}

TEST(TextInput, LinesEndAtCrLfOrCrLf) {
  struct Case {
    std::string text;
    std::vector<Step> steps;
  };
  for (const Case& c : {
           Case{"a\rb", {{"a", "a", "b"}, {"b", "b", ""}}},
           Case{"a\nb\n", {{"a", "a", "b\n"}, {"b", "b", ""}}},
           Case{"a\r\nb\r\n", {{"a", "a", "b\r\n"}, {"b", "b", ""}}},
           // An empty line between: the second break is a line's own.
           Case{"a\r\rb", {{"a", "a", "\rb"}, {"b", "b", ""}}},
           Case{"a\n\rb", {{"a", "a", "\rb"}, {"b", "b", ""}}},
           Case{"a\n\nb", {{"a", "a", "\nb"}, {"b", "b", ""}}},
           // A Ctrl-Z ends the line and the text.
           Case{"a\x1a\nb", {{"a", "a", ""}, {"b", "", ""}}},
           Case{"a\r\x1a\n", {{"a", "a", ""}}},
           // Nothing but line breaks is no text: nothing is read.
           Case{"\r\n", {{"x", "", "\r\n"}}},
           Case{"\r\nb\r\n", {{"b", "b", ""}}},
           // A marker holding a line break is found in no line: every line is
           // read, one at a time, up to the last one with text.
           Case{"a\rb\r\nc\n\n", {{"\n", "c", "\n"}}},
           Case{"a\r\n \n", {{"\r", "a", " \n"}}},
       }) {
    for (std::size_t chunk : kChunks) expect_steps(c.text, chunk, c.steps);
  }
}

TEST(TextInput, LongLinesAreCutAt255AndTheRestPassedOver) {
  const std::string x300(300, 'x');
  for (std::size_t chunk : kChunks) {
    expect_steps(x300 + "\r\n" + x300 +
                     "\x1a"
                     "gone",
                 chunk, {{"x", x300.substr(0, 255), x300}, {"x", x300.substr(0, 255), ""}});
  }
}

TEST(TextInput, LinesAcrossTheBlockBoundary) {
  // The first line fills the first block but for `before` bytes.
  for (std::size_t before : {0, 1, 2, 100, 300}) {
    const std::string first(kBlock - before - 2, 'a');
    const std::string b300(300, 'b');
    expect_steps(first + "\r\n" + b300 + "\ncrossing\n", kBlock,
                 {{"a", first.substr(0, 255), b300 + "\ncrossing\n"},
                  {"b", b300.substr(0, 255), "crossing\n"},
                  {"crossing", "crossing", ""}});
  }
  // A carriage return closing one block, its line feed opening the next.
  expect_steps(std::string(kBlock - 1, 'a') + "\r\nnext", kBlock,
               {{"a", std::string(255, 'a'), "next"}, {"next", "next", ""}});
}

TEST(TextInput, AFailedReadIsAFatalFileError) {
  FakePlatform os;
  os.add_text("index.txt", "title\nintro\n");
  os.fail_on("read index.txt", 30);
  TextInput in(os.open_text("index.txt"));
  try {
    in.peek_block();
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number, 30);
    EXPECT_EQ(e.subject, "index.txt");
  }
}

}  // namespace
}  // namespace ombrelta
