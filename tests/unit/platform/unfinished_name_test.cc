#include "platform/unfinished_name.h"

#include <gtest/gtest.h>

#include <string>

#include "text/name_text.h"

namespace ombrelta {
namespace {

TEST(UnfinishedName, NoListingPicksItUpAndOnlyItsOwnFormIsRecognised) {
  // Whatever the process and serial number: a dot name holding none of the
  // parts that make a picture, a linked page or a document of a listing.
  for (const auto& [process, serial] :
       {std::pair{0u, 0u}, {1u, 1u}, {0xffffffffu, 0xffffffffu}, {0x2e6a7067u, 0x2e676966u}}) {
    const std::string name = unfinished_page_name(process, serial);
    EXPECT_TRUE(name.starts_with(".")) << name;
    const std::string lower = ascii_lower(name);
    for (const char* part : {".htm", ".jp", ".gif", "index.txt", ".doc", ".txt", ".mp", ".xls",
                             ".pp", ".pas", ".exe", ".swf", ".wmv"}) {
      EXPECT_EQ(lower.find(part), std::string::npos) << name << " holds " << part;
    }
    EXPECT_TRUE(is_unfinished_page_name(name)) << name;
  }
  EXPECT_EQ(unfinished_page_name(0x1234, 0xab), ".ombrelta-page-00001234-000000ab");
  for (const char* other :
       {".ombrelta-page-", ".ombrelta-page-00001234-000000ab.html",
        ".ombrelta-page-00001234-000000AB", ".ombrelta-page-0000123-4000000ab",
        "ombrelta-page-00001234-000000ab", ".ombrelta-page-00001234_000000ab", "index.html"}) {
    EXPECT_FALSE(is_unfinished_page_name(other)) << other;
  }
}

}  // namespace
}  // namespace ombrelta
