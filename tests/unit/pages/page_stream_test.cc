#include "pages/page_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "fake/render_page.h"

namespace ombrelta {
namespace {

std::string as_link(const std::string& path) {
  return testing::render_page([&](PageStream& F2) { F2.link(path); });
}

std::string as_name(const std::string& path) {
  return testing::render_page([&](PageStream& F2) { F2.name(path); });
}

TEST(PageStream, LinksLeadToTheFileTheyName) {
  struct Case {
    std::string path, link;
  };
  for (const Case& c : {
           // Ordinary names keep their bytes: blanks inside, "&", high bytes.
           Case{"a.jpg", "a.jpg"},
           Case{"thumbs/Summer Beach & Sea.jpg", "thumbs/Summer Beach & Sea.jpg"},
           Case{"\xE6"
                "ble/\xF8.jpg",
                "\xE6"
                "ble/\xF8.jpg"},
           Case{"../index.html", "../index.html"},
           // What a browser would take for the end of the path or an escape.
           Case{"n#1.jpg", "n%231.jpg"},
           Case{"p%41.gif", "p%2541.gif"},
           Case{"q?x.jpg", "q%3Fx.jpg"},
           Case{"\\\\evil.example\\pixel.gif", "%5C%5Cevil.example%5Cpixel.gif"},
           // Control bytes, which it drops, and blanks at the ends, which it trims.
           Case{"a\tb\x1b\x7f\x01.jpg", "a%09b%1B%7F%01.jpg"},
           Case{" lead.jpg", "%20lead.jpg"},
           Case{"sub/trail.jpg ", "sub/trail.jpg%20"},
           Case{" ", "%20"},
           // A first segment with ":" would be a scheme; later segments are not.
           Case{"javascript:alert(document.cookie).jpg", "./javascript:alert(document.cookie).jpg"},
           Case{"thumbs/javascript:x.jpg", "thumbs/javascript:x.jpg"},
           Case{"C:x/a.jpg", "./C:x/a.jpg"},
           // The three entities after the escapes.
           Case{"q \"<b>\" #.jpg", "q &quot;&lt;b&gt;&quot; %23.jpg"},
           Case{"", ""},
       }) {
    EXPECT_EQ(as_link(c.path), c.link) << c.path;
  }
}

TEST(PageStream, NamesOutsideLinksKeepEveryByteButThree) {
  EXPECT_EQ(as_name(" n#1 \"p%41\" <q?x> \\\x1b.jpg "),
            " n#1 &quot;p%41&quot; &lt;q?x&gt; \\\x1b.jpg ");
}

TEST(PageStream, ALongLinkIsWrittenWhole) {
  const std::string path = "thumbs/" + std::string(300'000, 'L') + "#.jpg";
  EXPECT_EQ(as_link(path), "thumbs/" + std::string(300'000, 'L') + "%23.jpg");
}

}  // namespace
}  // namespace ombrelta
