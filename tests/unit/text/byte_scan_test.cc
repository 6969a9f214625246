// Every way of the byte searches (a word at a time, SSE2 where there is
// one, and the one the program picks) against a plain byte loop. The bytes
// searched sit in buffers of their exact size, so that a read past the end
// is caught by the sanitized build.
#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/byte_scan_paths.h"

namespace ombrelta {
namespace {

using namespace std::literals;
using ListStops = std::size_t (*)(const char*, std::size_t, char, char, char, std::uint16_t*);
using FindText = const char* (*)(const char*, const char*, std::string_view);

struct Path {
  const char* name;
  ListStops list_stops;
  FindText find_text;
};

const Path kPaths[] = {
    {"chosen", list_stops, find_text},
    {"words", byte_scan_paths::list_stops_words, byte_scan_paths::find_text_words},
#ifdef OMBRELTA_SSE2
    {"sse2", byte_scan_paths::list_stops_sse2, byte_scan_paths::find_text_sse2},
#endif
};

// A copy of `text` in a buffer of exactly its size.
std::unique_ptr<char[]> exact_copy(const std::string& text) {
  auto copy = std::make_unique_for_overwrite<char[]>(text.size());
  std::copy(text.begin(), text.end(), copy.get());
  return copy;
}

// The plain rules, one byte at a time.
std::vector<std::uint16_t> plain_stops(std::string_view text, char a, char b, char c) {
  std::vector<std::uint16_t> stops;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char x = text[i];
    if (x == a || x == b || x == c || static_cast<unsigned char>(x) > 127) {
      stops.push_back(static_cast<std::uint16_t>(i));
    }
  }
  return stops;
}

std::size_t plain_find(std::string_view text, std::string_view marker) {
  for (std::size_t i = 0; i + marker.size() <= text.size(); ++i) {
    if (text.substr(i, marker.size()) == marker) return i;
  }
  return text.size();
}

// Every path from every start up to `max_from` agrees with the byte loop.
void expect_stops_agree(const std::string& text, char a, char b, char c, std::size_t max_from) {
  const std::unique_ptr<char[]> bytes = exact_copy(text);
  std::array<std::uint16_t, kStopsChunk> stops;
  for (std::size_t from = 0; from <= std::min(text.size(), max_from); ++from) {
    const std::string_view rest = std::string_view(text).substr(from);
    const std::vector<std::uint16_t> want = plain_stops(rest, a, b, c);
    for (const Path& path : kPaths) {
      const std::size_t count =
          path.list_stops(bytes.get() + from, rest.size(), a, b, c, stops.data());
      ASSERT_EQ(std::vector<std::uint16_t>(stops.begin(), stops.begin() + count), want)
          << path.name << ": " << text.size() << " bytes from " << from;
    }
  }
}

void expect_find_agrees(const std::string& text, std::string_view marker) {
  const std::unique_ptr<char[]> bytes = exact_copy(text);
  const char* end = bytes.get() + text.size();
  for (std::size_t from = 0; from <= text.size(); ++from) {
    const std::size_t want = from + plain_find(std::string_view(text).substr(from), marker);
    for (const Path& path : kPaths) {
      const char* got = path.find_text(bytes.get() + from, end, marker);
      ASSERT_EQ(static_cast<std::size_t>(got - bytes.get()), want)
          << path.name << ": " << text.size() << " bytes, marker of " << marker.size() << " from "
          << from;
    }
  }
}

TEST(ListStops, EdgeCasesAgreeWithAByteLoop) {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  struct Case {
    std::string text;
    char a, b, c;
  };
  std::vector<Case> cases = {
      {"", '\n', '\r', '&'},
      {all_bytes + all_bytes, '\n', '\r', '&'},
      // Stop bytes of the low and the top of the ASCII range.
      {all_bytes, '\0', '\x7f', ' '},
      {all_bytes, '&', '&', '&'},
      // Bytes one off a stop byte, right after it, are marked by the word
      // test too but are no stops.
      {std::string(40, '\'') + "&'&'\x0b\n\x0b\n\x0c\r\x0c\r" + std::string(40, 'a'), '\n', '\r',
       '&'},
      // As many stops as there may be.
      {std::string(kStopsChunk, '&'), '\n', '\r', '&'},
      {std::string(kStopsChunk, '\x80'), '\n', '\r', '&'},
  };
  // One stop at the edges of the words and blocks the paths take at once.
  for (std::size_t size : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129}) {
    for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
      for (char stop : {'\n', '\r', '&', '\xff'}) {
        std::string text(size, 'a');
        text[at] = stop;
        cases.push_back({text, '\n', '\r', '&'});
      }
    }
  }
  for (const Case& c : cases) expect_stops_agree(c.text, c.a, c.b, c.c, 70);
}

TEST(ListStops, RandomTextsAgreeWithAByteLoop) {
  std::mt19937 random(4);
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % (round < 250 ? 70 : kStopsChunk + 1), 'a');
    // Some stops, or none, anywhere.
    for (int i = static_cast<int>(random() % 5); i > 0 && !text.empty(); --i) {
      text[random() % text.size()] = "\n\r&\x80\xff\x7f"[random() % 6];
    }
    if (round % 10 == 0) text.assign(text.size(), '&');
    expect_stops_agree(text, '\n', '\r', '&', 70);
  }
}

TEST(FindText, EdgeCasesAgreeWithAByteLoop) {
  struct Case {
    std::string text;
    std::string marker;
  };
  std::vector<Case> cases = {
      {"", "a"},
      {"", ""},
      {"abc", ""},
      {"ab", "abc"},
      {"abc", "abc"},
      // First and last byte alike everywhere, the middle only once.
      {std::string(100, 'a') + "aba" + std::string(100, 'a'), "aba"},
      {std::string(100, 'a') + "aba", "aba"},
      // Bytes one off the marker's first byte, right after it.
      {"a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`ab", "ab"},
      {"<=<=<=<=<=<=<=<=<=<=<=<=<=<=<=<=<=<title>", "<title>"},
      // Bytes above 127 and nul bytes, in the text and in the marker.
      {std::string(50, '\xff') + "\x80\xff\x80" + std::string(50, '\0') + "\0\x80"s,
       "\x80\xff\x80"},
      {std::string(50, '\xff') + "\0\x80"s + std::string(50, '\0'), "\0\x80"s},
      // A marker as long as a line head, at the very end.
      {std::string(300, 'x') + std::string(254, 'y') + "z", std::string(254, 'y') + "z"},
  };
  // The marker at every place of the first words and blocks, and at the end.
  for (std::string_view marker : {"<", "<t", "<title>", "0123456789abcdefgh"}) {
    for (std::size_t before = 0; before <= 40; ++before) {
      cases.push_back({std::string(before, '.') + std::string(marker), std::string(marker)});
      cases.push_back({std::string(before, '.') + std::string(marker) + std::string(20, '.'),
                       std::string(marker)});
    }
  }
  for (const Case& c : cases) expect_find_agrees(c.text, c.marker);
}

TEST(FindText, RandomTextsAgreeWithAByteLoop) {
  // Few bytes, so that the markers are often found; the second set has bytes
  // one bit apart, and nul bytes.
  for (std::string_view bytes : {"ab<>\x01\x80"sv, "ab<=\x01\x00\x80\x81`"sv}) {
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const int length = static_cast<int>(random() % 80);
      for (int i = 0; i < length; ++i) text += bytes[random() % bytes.size()];
      std::string marker;
      const int m = 1 + static_cast<int>(random() % 5);
      for (int i = 0; i < m; ++i) marker += bytes[random() % bytes.size()];
      expect_find_agrees(text, marker);
    }
  }
}

}  // namespace
}  // namespace ombrelta
