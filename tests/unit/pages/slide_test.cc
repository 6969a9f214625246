/*
 * Checks the slideshow page SLIDE writes for picture X of a set. The page is named zdia plus X in
 * four digits, uses CRLF lines, and puts Back, Exit and Next buttons above the picture, all
 * written in one create, write and close. The picture's name goes into the title, link and image
 * with ", < and > as entities, while & and high bytes stay as they are. A failing file step throws
 * FileError.
 */
#include "pages/slide.h"

#include <gtest/gtest.h>

#include <string>

#include "fake/fake_platform.h"
#include "platform/file_error.h"

namespace ombrelta {
namespace {

using testing::FakePlatform;

// The three button cells as page 2 of 3 writes them: Back leads to the page before, Exit to
// index.html, and Next to the page after.
const std::string kBack =
    "<th align=\"center\" bgcolor=\"#ffcc00\" width=\"70\"><a href=\"zdia0001.html\">"
    "&nbsp;&nbsp;Back&nbsp;&nbsp;</a></th>\r\n";
const std::string kExit =
    "<th align=\"center\" bgcolor=\"#ff0000\" width=\"70\"><a href=\"index.html\">"
    "&nbsp;&nbsp;&nbsp;Exit&nbsp;&nbsp;&nbsp;</a></th>\r\n";
const std::string kNext =
    "<th align=\"center\" bgcolor=\"#00ff00\" width=\"70\"><a href=\"zdia0003.html\">"
    "&nbsp;&nbsp;Next&nbsp;&nbsp;</a></th>\r\n";

TEST(Slide, TheMiddlePageOfThreeByteForByte) {
  FakePlatform os;
  // Picture 2 of 3, so Back to zdia0001 and Next to zdia0003 both appear; the blank and the & in
  // the name pass through unescaped.
  SLIDE(os, 2, "small/a b&c.jpg", 3);
  EXPECT_EQ(os.content("zdia0002.html"),
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head>\r\n"
            "<meta name=\"GENERATOR\" content=\"Ombrelta ver 3.2 with slideshow - "
            "www.ombrelta.example/software\">\r\n"
            "<title>small/a b&c.jpg</title>\r\n"
            "\r\n"
            "</head>\r\n"
            "\r\n"
            "<body bgcolor=\"#606060\">\r\n"
            "<table align=\"right\"><tbody>\r\n"
            "<tr><th align=\"center\" bgcolor=\"#ffcc00\" width=\"70\"><a href=\"zdia0001.html\">"
            "&nbsp;&nbsp;Back&nbsp;&nbsp;</a></th>\r\n"
            "<th align=\"center\" bgcolor=\"#ff0000\" width=\"70\"><a href=\"index.html\">"
            "&nbsp;&nbsp;&nbsp;Exit&nbsp;&nbsp;&nbsp;</a></th>\r\n"
            "<th align=\"center\" bgcolor=\"#00ff00\" width=\"70\"><a href=\"zdia0003.html\">"
            "&nbsp;&nbsp;Next&nbsp;&nbsp;</a></th>\r\n"
            "</tr></tbody></table><br>\r\n"
            "<center><a href=\"small/a b&c.jpg\" target=\"_top\"><img src=\"small/a b&c.jpg\"></a>"
            "\n\r</body></html>\r\n");
  // The whole page goes out in a single write, between its create and its close.
  EXPECT_EQ(os.ops, (std::vector<std::string>{"create zdia0002.html", "write zdia0002.html",
                                              "close zdia0002.html"}));
}

TEST(Slide, BackOnlyAfterTheFirstPageNextOnlyBeforeTheLast) {
  struct Case {
    int pictures;
    int X;
    std::string row;  // from "<tr>" to "</tr>"
  };
  for (const Case& c :
       {Case{1, 1, "<tr>" + kExit}, Case{3, 2, "<tr>" + kBack + kExit + kNext},
        Case{2, 1,
             "<tr>" + kExit +
                 "<th align=\"center\" bgcolor=\"#00ff00\" width=\"70\"><a "
                 "href=\"zdia0002.html\">&nbsp;&nbsp;Next&nbsp;&nbsp;</a></th>\r\n"},
        Case{2, 2, "<tr>" + kBack + kExit}}) {
    FakePlatform os;
    SLIDE(os, static_cast<std::uint16_t>(c.X), "a.jpg", c.pictures);
    // Builds the name as zdia000 plus one digit, which fits the page numbers 1 and 2 used here.
    const std::string page = os.content("zdia000" + std::to_string(c.X) + ".html");
    const std::size_t from = page.find("<tr>");
    const std::size_t to = page.find("</tr>");
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(page.substr(from, to - from), c.row) << c.X << " of " << c.pictures;
  }
}

// The last page of a large set: Back leads to zdia0253, there is no Next, and the quote and angle
// brackets of the name become entities in the title, link and image alike.
TEST(Slide, TheLastOf254PicturesAndNamesThatWouldBreakThePage) {
  FakePlatform os;
  SLIDE(os, 254, "sub/x\"<y>\xE6.jpg", 254);
  const std::string page = os.content("zdia0254.html");
  EXPECT_NE(page.find("<title>sub/x&quot;&lt;y&gt;\xE6.jpg</title>"), std::string::npos);
  EXPECT_NE(page.find("href=\"zdia0253.html\""), std::string::npos);
  EXPECT_EQ(page.find("Next"), std::string::npos);
  EXPECT_TRUE(
      page.ends_with("<center><a href=\"sub/x&quot;&lt;y&gt;\xE6.jpg\" target=\"_top\">"
                     "<img src=\"sub/x&quot;&lt;y&gt;\xE6.jpg\"></a>\n\r</body></html>\r\n"));
}

TEST(Slide, FailuresAreFatal) {
  for (const char* op : {"create zdia0001.html", "write zdia0001.html", "close zdia0001.html"}) {
    FakePlatform os;
    // Each of the three file steps fails in turn, with 112 as its number; any one of them must end
    // the page with a thrown FileError.
    os.fail_on(op, 112);
    EXPECT_THROW(SLIDE(os, 1, "a.jpg", 1), FileError) << op;
  }
}

}  // namespace
}  // namespace ombrelta
