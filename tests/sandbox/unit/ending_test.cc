// Unit tests of the reasons an ended worker gives, and of the order fields.
#include "sandbox/ending.h"

#include <gtest/gtest.h>

#include "sandbox/wire.h"

namespace ombrelta::sandbox {
namespace {

TEST(EndingReason, SaysWhatEndedTheWorker) {
  using Cause = Ending::Cause;
  // Each case builds an Ending from a cause, a number, a limit and a last line, and shows which
  // fields each cause uses. A signal or status number appears in the reason. The memory limit is
  // in bytes, shown as 1.2 GB for 1'200'000'000 and 809 MB for 809'000'000, and a limit of 0 gives
  // the plain out-of-memory wording. The time causes read the third field as seconds. A last line
  // is added after a colon only in the signal case.
  const struct {
    Ending ending;
    const char* reason;
  } cases[] = {
      {{Cause::kSignal, 6, 0, ""}, "the decoder ended on signal 6 (SIGABRT)"},
      {{Cause::kSignal, 9, 0, "image library: gone"},
       "the decoder ended on signal 9 (SIGKILL): image library: gone"},
      {{Cause::kExited, 3, 0, ""}, "the decoder ended with status 3"},
      {{Cause::kMemory, 0, 1'200'000'000, "failed to allocate 1 bytes"},
       "over the 1.2 GB this picture may use"},
      {{Cause::kMemory, 0, 809'000'000, ""}, "over the 809 MB this picture may use"},
      {{Cause::kMemory, 0, 0, ""}, "the decoder ran out of memory"},
      {{Cause::kProcessorTime, 24, 120, "x"}, "over 120 s of processor time"},
      {{Cause::kStalled, 0, 30, "x"}, "the decoder stalled: no progress in 30 s"},
      {{Cause::kNonsense, 0, 0, ""}, "the decoder answered out of turn and was ended"},
  };
  for (const auto& c : cases) EXPECT_EQ(ending_reason(c.ending), c.reason);
}

// Both a library's failed allocation and an uncaught std::bad_alloc count as running out of
// memory; an unrelated library error and an empty line do not.
TEST(EndingReason, OutOfMemoryAsLibrariesSayIt) {
  EXPECT_TRUE(says_out_of_memory("image library: gif: failed to allocate 784000000 bytes"));
  EXPECT_TRUE(
      says_out_of_memory("terminate called after throwing an instance of 'std::bad_alloc'"));
  EXPECT_FALSE(says_out_of_memory("VipsJpeg: Premature end of input file"));
  EXPECT_FALSE(says_out_of_memory(""));
}

// Blank lines are passed over, blanks are trimmed, and control bytes such as ESC and BEL each
// become '?'. A line longer than most keeps its last most bytes, so "0123456789" with 4 gives
// "6789".
TEST(LastLine, TakesTheLastLineWithTextShownSafely) {
  const struct {
    std::string text;
    std::size_t most;
    const char* line;
  } cases[] = {
      {"", 200, ""},
      {"\n\n  \n", 200, ""},
      {"one", 200, "one"},
      {"first\nsecond\n\n", 200, "second"},
      {"first\n  second  \n", 200, "second"},
      {"a\x1b[31mred\x07\n", 200, "a?[31mred?"},
      {"0123456789", 4, "6789"},
  };
  for (const auto& c : cases) EXPECT_EQ(last_line(c.text, c.most), c.line) << c.text;
}

// Numbers round-trip at both ends of the 64-bit range, and a text may be empty or hold a NUL byte,
// so a text's length cannot come from a terminator.
TEST(Wire, ReadsBackWhatWasWritten) {
  WireWriter writer;
  writer.number(0).number(0xfedcba9876543210ull).text("").text(std::string("a\0b", 3));
  WireReader reader(writer.bytes());
  // The outputs start out different from what is expected, so a read that left them untouched
  // would fail.
  std::uint64_t a = 1, b = 0;
  std::string empty = "x", bytes;
  ASSERT_TRUE(reader.number(a) && reader.number(b) && reader.text(empty) && reader.text(bytes));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0xfedcba9876543210ull);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(bytes, std::string("a\0b", 3));
  EXPECT_TRUE(reader.done());
}

TEST(Wire, RefusesShortAndOverlongFields) {
  std::uint64_t number = 0;
  std::string text;
  const std::string seven_bytes(7, '\0');
  // A number takes 8 bytes, so 7 are too few.
  WireReader seven(seven_bytes);
  EXPECT_FALSE(seven.number(number));
  // A text promising 5 bytes with only 4 behind it must be refused.
  const std::string five_promised = WireWriter().number(5).bytes() + "abcd";
  WireReader overlong(five_promised);
  EXPECT_FALSE(overlong.text(text));
  EXPECT_FALSE(overlong.number(number));  // and nothing after a failure
  const std::string all_promised = WireWriter().number(~0ull).bytes();
  WireReader huge(all_promised);
  EXPECT_FALSE(huge.text(text));
  // Two numbers with one read leave done() false: unread bytes are not ignored.
  const std::string two = WireWriter().number(1).number(2).bytes();
  WireReader left(two);
  ASSERT_TRUE(left.number(number));
  EXPECT_FALSE(left.done());
}

}  // namespace
}  // namespace ombrelta::sandbox
