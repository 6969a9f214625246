// Every href and src leads to the file it names: bytes a browser takes for
// the end of a path, an escape, a separator or a scheme are escaped in links
// (and only there), and paths past 255 bytes are written whole.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e.h"

namespace ombrelta::e2e {
namespace {

// Cuts the gallery out of the index page: everything after the body tag line up to the first
// table, so each picture's line can be compared whole.
std::string gallery_of(const std::string& index) {
  const std::string body = "<body bgcolor=\"#ffffff\">\r\n";
  const std::size_t from = index.find(body) + body.size();
  return index.substr(from, index.find("<table", from) - from);
}

// The slideshow page's last line but one: the picture as its own link.
std::string shown_picture(const std::string& slide) {
  const std::size_t from = slide.find("<center>");
  return slide.substr(from, slide.find("\n\r</body>") - from);
}

std::string title_of(const std::string& slide) {
  const std::size_t from = slide.find("<title>");
  // The 8 is the length of "</title>", so the closing tag stays in the result.
  return slide.substr(from, slide.find("</title>") + 8 - from);
}

// Three kinds of name. '#' would end a path and is written %23. '%' would start an escape and is
// written %25, so "p%41.gif" does not lead to pA.gif. L behind "medium/" or "thumbs/" makes a path
// past 255 bytes.
TEST(LinksE2e, HashPercentAndLongPathsLeadToTheirFiles) {
  TempDir dir;
  const std::string work = dir / "work";  // a folder of its own: no parent pages
  write_file(work + "/index.txt", "");
  write_file(work + "/n#1.jpg", std::string(10, 'n'));
  write_file(work + "/p%41.gif", std::string(10, 'p'));
  write_file(work + "/thumbs/p%41.gif", std::string(5, 't'));
  write_file(work + "/pA.gif", std::string(20, 'A'));  // where "p%41.gif" would lead
  // 246 letters and ".jpg" give 250 bytes; with "medium/" or "thumbs/" in front, the path is 257
  // bytes.
  const std::string L = std::string(246, 'l') + ".jpg";
  write_file(work + "/" + L, std::string(100, 'L'));
  write_file(work + "/thumbs/" + L, std::string(10, 't'));
  write_file(work + "/medium/" + L, std::string(50, 'm'));
  write_file(work + "/n#1.txt", "text");
  write_file(work + "/medium/a#b.htm", "<title>Hash</title>");

  const RunResult r = run_ombrelta(work, {}, "\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, std::string(kBanner) + "pA.gif\a\n" + "1 files and 0 directories upcase\a\n" +
                       "4 files and 2 directories plus 2 other documents found\n\n");
  const std::string index = read_file(work + "/index.html");
  // Only href and src are escaped, while alt keeps each name as it is. n#1.jpg and pA.gif have no
  // thumbnail and appear as plain images.
  EXPECT_EQ(gallery_of(index),
            "<a href=\"medium/" + L + "\" target=\"_top\"><img src=\"thumbs/" + L +
                "\" alt=\"medium/" + L + " 50 bytes\" border=\"1\" vspace=\"1\"></a><a href=\"" +
                L + "\">.</a>\r\n" + "<img src=\"n%231.jpg\" alt=\"n#1.jpg 10 bytes\">\r\n" +
                "<a href=\"p%2541.gif\" target=\"_top\"><img src=\"thumbs/p%2541.gif\" "
                "alt=\"p%41.gif 10 bytes\" border=\"1\" vspace=\"1\"></a>\r\n" +
                "<img src=\"pA.gif\" alt=\"pA.gif 20 bytes\">\r\n");
  // In the documents table too, only the link is escaped, and the shown name keeps its '#'.
  EXPECT_NE(index.find("<tr><td><a href=\"medium/a%23b.htm\">medium/a#b.htm</a></td><td>Hash</td>"),
            std::string::npos);
  EXPECT_NE(index.find("<tr><td><a href=\"n%231.txt\">n#1.txt</a></td><td>Text file</td>"),
            std::string::npos);

  const std::string slide1 = read_file(work + "/zdia0001.html");
  // The first slide shows the long picture's medium copy, with all 257 bytes of its path in the
  // title and the links.
  EXPECT_EQ(title_of(slide1), "<title>medium/" + L + "</title>");
  EXPECT_EQ(shown_picture(slide1), "<center><a href=\"medium/" + L +
                                       "\" target=\"_top\"><img src=\"medium/" + L + "\"></a>");
  EXPECT_EQ(shown_picture(read_file(work + "/zdia0002.html")),
            "<center><a href=\"n%231.jpg\" target=\"_top\"><img src=\"n%231.jpg\"></a>");
  EXPECT_EQ(shown_picture(read_file(work + "/zdia0003.html")),
            "<center><a href=\"p%2541.gif\" target=\"_top\"><img src=\"p%2541.gif\"></a>");
}

// A ':' in a name would make the part before it a scheme, so such links get "./" in front.
// Backslashes, '?' and blanks at either end are escaped as %5C, %3F and %20.
TEST(LinksE2e, SchemesBackslashesQuestionMarksAndBlanksLeadToTheirFiles) {
  if (under_wine())
    GTEST_SKIP() << "names with \":\", \"?\", \"\\\" or a blank at the end exist on Linux only";
  TempDir dir;
  const std::string work = dir / "work";
  write_file(work + "/index.txt", "");
  const std::string script = "javascript:alert(document.cookie).jpg";
  write_file(work + "/" + script, std::string(10, 's'));
  write_file(work + "/thumbs/" + script, std::string(5, 't'));
  // The C++ escapes make one name that starts with two backslashes and holds a third.
  write_file(work + "/\\\\evil.example\\pixel.gif", "gif");
  write_file(work + "/q?x.jpg", "jpeg");
  write_file(work + "/ lead.jpg", "jpeg");
  write_file(work + "/trail.jpg ", "jpeg");
  write_file(work + "/javascript:go().txt", "text");

  const RunResult r = run_ombrelta(work);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string index = read_file(work + "/index.html");
  // The alt of "trail.jpg " shows two blanks: the name's own and the one before the size. The
  // lines follow the byte order of the names: blank, backslash, j, q, t.
  EXPECT_EQ(
      gallery_of(index),
      "<img src=\"%20lead.jpg\" alt=\" lead.jpg 4 bytes\">\r\n"
      "<img src=\"%5C%5Cevil.example%5Cpixel.gif\" alt=\"\\\\evil.example\\pixel.gif 3 bytes\">\r\n"
      "<a href=\"./" +
          script + "\" target=\"_top\"><img src=\"thumbs/" + script + "\" alt=\"" + script +
          " 10 bytes\" border=\"1\" vspace=\"1\"></a>\r\n" +
          "<img src=\"q%3Fx.jpg\" alt=\"q?x.jpg 4 bytes\">\r\n" +
          "<img src=\"trail.jpg%20\" alt=\"trail.jpg  4 bytes\">\r\n");
  EXPECT_NE(index.find("<tr><td><a href=\"./javascript:go().txt\">javascript:go().txt</a></td>"),
            std::string::npos);
  // The script picture is the third gallery entry, so its page is the third slide.
  const std::string slide = read_file(work + "/zdia0003.html");
  EXPECT_EQ(title_of(slide), "<title>" + script + "</title>");
  EXPECT_EQ(shown_picture(slide), "<center><a href=\"./" + script +
                                      "\" target=\"_top\"><img src=\"./" + script + "\"></a>");
}

}  // namespace
}  // namespace ombrelta::e2e
