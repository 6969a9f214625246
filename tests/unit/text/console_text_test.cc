/*
 * Checks console_safe: each control byte (here ESC, DEL and 0x01) and each two-byte UTF-8 C1
 * control (0xC2 then 0x80 to 0x9F) becomes a single '?', and every other byte passes through
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace ombrelta {
namespace {

TEST(ConsoleSafe, ControlBytesAndC1ControlsInUtf8BecomeOneQuestionMarkEach) {
  struct Case {
    std::string name, shown;
  };
  // A lone 0x9B outside UTF-8, a trailing 0xC2, and a 0xC2 followed by another 0xC2 all stay
  // unchanged.
  for (const Case& c : {
           Case{"Summer.jpg", "Summer.jpg"},
           Case{"a\x1b[2J\x7f\x01.jpg", "a?[2J??.jpg"},
           Case{"csi\xC2\x9B"
                "31m.jpg",
                "csi?31m.jpg"},
           Case{"\xC2\x80\xC2\x9F", "??"},
           // Letters of UTF-8 and of the 8-bit code pages stay.
           Case{"\xC2\xA0\xC2\xBF\xC3\x86"
                "ble\xC6\x9B.jpg",
                "\xC2\xA0\xC2\xBF\xC3\x86"
                "ble\xC6\x9B.jpg"},
           Case{"\x9B\xC2", "\x9B\xC2"},
           Case{"\xC2\xC2\x85", "\xC2?"},
       }) {
    EXPECT_EQ(console_safe(c.name), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace ombrelta
