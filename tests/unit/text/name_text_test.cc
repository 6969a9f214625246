/*
 * Tests NameText, a name held to at most 255 bytes, with its byte order, erasing, and case-blind
 * helpers that lower only ASCII letters.
 */
#include "text/name_text.h"

#include <gtest/gtest.h>

namespace ombrelta {
namespace {

TEST(NameText, JoinIsCutAt255Bytes) {
  NameText t(std::string(200, 'a'));
  t += std::string(100, 'b');
  EXPECT_EQ(t.size(), 255u);
  EXPECT_EQ(t.view(), std::string(200, 'a') + std::string(55, 'b'));
  // A full text takes nothing more: the added byte is dropped and the size stays 255.
  t += 'c';
  EXPECT_EQ(t.size(), 255u);
  // The constructor cuts at 255 bytes too.
  EXPECT_EQ(NameText(std::string(300, 'x')).size(), 255u);
}

TEST(NameText, OrdersByUnsignedBytesThenLength) {
  // Capitals before small letters, "_" between them, bytes above 127 last,
  // a shorter prefix first.
  EXPECT_LT(NameText("Zeta"), NameText("_x"));
  EXPECT_LT(NameText("_x"), NameText("a"));
  EXPECT_LT(NameText("a"), NameText("a1"));
  // '.' (0x2E) sorts before '1' (0x31), so names compare byte by byte with no regard to
  // extensions.
  EXPECT_LT(NameText("a.jpg"), NameText("a1.jpg"));
  EXPECT_LT(NameText("zzz"), NameText("\xC6"
                                      "ble"));
  // '.' (0x2E) is below '/' (0x2F), so a separator gets no special place.
  EXPECT_LT(NameText("sub.doc"), NameText("sub/p.htm"));
}

TEST(NameText, EraseAndLowerCasing) {
  NameText t("  'Photo index';");
  t.erase(0, 3);
  t.erase_all('\'');
  t.erase_all(';');
  EXPECT_EQ(t.view(), "Photo index");
  EXPECT_EQ(ascii_lower("ABC\xC6"
                        "z_Z"),
            "abc\xC6"
            "z_z");  // the accented capital stays
  EXPECT_FALSE(
      has_ascii_upper("\xC6"
                      "ble"));
  EXPECT_TRUE(has_ascii_upper("summeR"));
}

TEST(NameText, SearchesInTheLowerCasedNameWithoutACopy) {
  struct Case {
    const char* text;
    const char* part;
    bool contains, starts;
  };
  // Each part is given in lower case. "\xC6.JP" still matches, because 0xC6 is left as it is. An
  // empty part is found at the start of any text.
  for (const Case& c :
       {Case{"Photo.JPG", ".jp", true, false}, Case{"ZDIA0001.HTML", "zdia", true, true},
        Case{"a.Gif.bak", ".gif", true, false}, Case{"MyIndex.Txt", "index.txt", true, false},
        Case{"a.j", ".jp", false, false}, Case{"\xC6.JP", ".jp", true, false},
        Case{"zdi", "zdia", false, false}, Case{"x..jp", ".jp", true, false},
        Case{"", ".doc", false, false}, Case{"abc", "", true, true}}) {
    EXPECT_EQ(lower_contains(c.text, c.part), c.contains) << c.text << " " << c.part;
    EXPECT_EQ(lower_starts_with(c.text, c.part), c.starts) << c.text << " " << c.part;
    // For every case, the search without a copy must agree with a find in a lower-cased copy.
    EXPECT_EQ(lower_contains(c.text, c.part),
              ascii_lower(c.text).find(c.part) != std::string::npos);
  }
}

}  // namespace
}  // namespace ombrelta
