// Names no careful user would choose: every byte from 1 to 255 but "/",
// names of 255 bytes, markup characters, wildcards and control bytes. Pages
// escape only '"', '<' and '>' in names, and in links also what a browser
// would not take as part of the path; the console shows control bytes as
// "?"; lookups take "*" and "?" as plain bytes.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e.h"

namespace ombrelta::e2e {
namespace {

// The bytes from `first` to `last`, "/" left out.
std::string bytes(int first, int last) {
  std::string out;
  for (int b = first; b <= last; ++b) {
    if (b != '/') out += static_cast<char>(b);
  }
  return out;
}

std::string gallery_of(const std::string& index) {
  const std::string body = "<body bgcolor=\"#ffffff\">\r\n";
  const std::size_t from = index.find(body) + body.size();
  return index.substr(from, index.find("<table", from) - from);
}

// A gallery entry of a picture with a copy, and of one without, from the
// bytes of its href, src and alt.
std::string linked(const std::string& href, const std::string& src, const std::string& alt) {
  return "<a href=\"" + href + "\" target=\"_top\"><img src=\"" + src + "\" alt=\"" + alt +
         "\" border=\"1\" vspace=\"1\"></a>\r\n";
}
std::string single(const std::string& src, const std::string& alt) {
  return "<img src=\"" + src + "\" alt=\"" + alt + "\">\r\n";
}

// Four groups of bytes that together hold every byte from 1 to 255 but "/",
// each as a page's text (alt, title, link text) holds it and as an href or
// src holds it. Only '"', '<' and '>' change in text; in a link "%", "#",
// "?", "\\" and the control bytes change too.
struct Group {
  std::string name;  // the bytes in the file names
  std::string text;
  std::string link;
  std::string link_start;  // before a path that starts with the group: "./" for a ":"
};
const Group kGroups[4] = {
    {bytes(1, 64), bytes(1, 31) + " !&quot;#$%&'()*+,-.0123456789:;&lt;=&gt;?@",
     "%01%02%03%04%05%06%07%08%09%0A%0B%0C%0D%0E%0F%10%11%12%13%14%15%16%17%18%19%1A%1B%1C%1D%1E"
     "%1F !&quot;%23$%25&'()*+,-.0123456789:;&lt;=&gt;%3F@",
     "./"},
    {bytes(65, 128), bytes(65, 128),
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ[%5C]^_`abcdefghijklmnopqrstuvwxyz{|}~%7F\x80", ""},
    {bytes(129, 192), bytes(129, 192), bytes(129, 192), ""},
    {bytes(193, 255), bytes(193, 255), bytes(193, 255), ""},
};
// Group 1 on the console: the byte 127 as "?".
const std::string kGroup1Shown =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~?\x80";

TEST(HostileNamesE2e, EveryByteAndNamesOf255Bytes) {
  if (under_wine())
    GTEST_SKIP() << "names with bytes that Windows forbids (\" * < > ? | and control bytes) exist "
                    "on Linux only";
  TempDir dir;
  write_file(dir / "index.txt", "");
  for (int i = 0; i < 4; ++i) {
    const std::string& g = kGroups[i].name;
    write_file(dir / ("p" + g + ".jpg"), std::string(100 + i, 'p'));
    // Even groups hold an "m_" copy that the run renames.
    write_file(dir / ("s" + g + "/" + (i % 2 == 0 ? "m_" : "") + "p" + g + ".jpg"),
               std::string(10 + i, 'c'));
    write_file(dir / ("d" + g + ".txt"), "text");
  }
  const std::string long_picture = std::string(251, 'l') + ".jpg";
  const std::string long_folder(255, 'z');
  const std::string long_document = std::string(251, 't') + ".doc";
  write_file(dir / long_picture, "seven b");
  write_file(dir / (long_folder + "/m_x.jpg"), "not a copy of anything");
  write_file(dir / long_document, "doc");

  const RunResult r = run_ombrelta(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "s" + kGroup1Shown + "\a\n" + "p" + kGroup1Shown + ".jpg\a\n" + "d" +
                       kGroup1Shown + ".txt\a\n" + "2 files and 1 directories upcase\a\n" +
                       "5 files and 5 directories plus 5 other documents found\n\n");

  const std::string index = read_file(dir / "index.html");
  std::string expected = single(long_picture, long_picture + " 7 bytes");
  for (int i = 0; i < 4; ++i) {
    const Group& g = kGroups[i];
    expected += linked(g.link_start + "p" + g.link + ".jpg",
                       g.link_start + "s" + g.link + "/p" + g.link + ".jpg",
                       "p" + g.text + ".jpg " + std::to_string(100 + i) + " bytes");
  }
  EXPECT_EQ(gallery_of(index), expected);
  const char* slides[4] = {"zdia0002.html", "zdia0003.html", "zdia0004.html", "zdia0005.html"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Group& g = kGroups[i];
    EXPECT_EQ(read_file(dir / ("s" + g.name + "/p" + g.name + ".jpg")), std::string(10 + i, 'c'));
    const std::string slide = read_file(dir / slides[i]);
    EXPECT_NE(slide.find("<title>p" + g.text + ".jpg</title>"), std::string::npos);
    EXPECT_NE(slide.find("<img src=\"" + g.link_start + "p" + g.link + ".jpg\"></a>"),
              std::string::npos);
    EXPECT_NE(index.find("<tr><td><a href=\"" + g.link_start + "d" + g.link + ".txt\">d" + g.text +
                         ".txt</a></td><td>Text file</td>"),
              std::string::npos);
  }
  EXPECT_NE(index.find("<a href=\"" + long_document + "\">" + long_document +
                       "</a></td><td>Word document</td>"),
            std::string::npos);
  EXPECT_EQ(read_file(dir / (long_folder + "/m_x.jpg")), "not a copy of anything");
}

TEST(HostileNamesE2e, MarkupWildcardsAndControlBytes) {
  if (under_wine())
    GTEST_SKIP() << "names with bytes that Windows forbids (\" * < > ? | and control bytes) exist "
                    "on Linux only";
  TempDir dir;
  write_file(dir / "index.txt", "");
  const std::string quoted = "q \"<b>\" & r.jpg";
  for (const std::string& picture :
       {std::string("a*.jpg"), std::string("a?.jpg"), quoted, std::string("x*.jpg")}) {
    write_file(dir / picture, std::string(100, 'p'));
  }
  write_file(dir / "thumbs/a*.jpg", "star copy");
  write_file(dir / "thumbs/ab.jpg", "matches a*.jpg and a?.jpg only as patterns");
  write_file(dir / "thumbs/m_xy.jpg", "matches m_x*.jpg only as a pattern");
  write_file(dir / ("thumbs/" + quoted), "quoted copy");
  const std::string document = "W \"<&>\" \x1b[1m*?.txt";
  write_file(dir / document, "text");

  const RunResult r = run_ombrelta(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "W \"<&>\" ?[1m*?.txt\a\n" + "1 files and 0 directories upcase\a\n" +
                       "4 files and 1 directories plus 1 other documents found\n\n");
  const std::string index = read_file(dir / "index.html");
  const std::string quoted_text = "q &quot;&lt;b&gt;&quot; & r.jpg";
  EXPECT_EQ(gallery_of(index),
            linked("a*.jpg", "thumbs/a*.jpg", "a*.jpg 100 bytes") +
                single("a%3F.jpg", "a?.jpg 100 bytes") +
                linked(quoted_text, "thumbs/" + quoted_text, quoted_text + " 100 bytes") +
                single("x*.jpg", "x*.jpg 100 bytes"));
  EXPECT_NE(
      index.find(
          "<tr><td><a href=\"W &quot;&lt;&&gt;&quot; %1B[1m*%3F.txt\">W &quot;&lt;&&gt;&quot; "
          "\x1b[1m*?.txt</a>"),
      std::string::npos);
  EXPECT_NE(read_file(dir / "zdia0003.html").find("<title>q &quot;&lt;b&gt;&quot; & r.jpg</title>"),
            std::string::npos);
  EXPECT_TRUE(exists(dir / "thumbs/m_xy.jpg")) << "no pattern renamed it";
  EXPECT_FALSE(exists(dir / "thumbs/xy.jpg"));
  EXPECT_EQ(read_file(dir / "thumbs/ab.jpg"), "matches a*.jpg and a?.jpg only as patterns");
}

TEST(HostileNamesE2e, C1ControlsInUtf8AreShownAsOneQuestionMark) {
  if (under_wine()) GTEST_SKIP() << "a Windows name holds no UTF-8 byte pair C2 9B";
  TempDir dir;
  const std::string folder =
      "d\xC2\x9B"
      "1m";
  write_file(dir / (folder + "/index.txt"), "");
  write_file(dir / (folder + "/Csi\xC2\x9B"
                             "31m\xC2\x85.jpg"),
             "jpeg");
  const RunResult r = run_ombrelta(dir.path(), {folder + "\\"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + "Directory changed to : d?1m\n" + "Csi?31m?.jpg\a\n" +
                       "1 files and 0 directories upcase\a\n" +
                       "1 files and 0 directories plus 0 other documents found\n\n");
}

}  // namespace
}  // namespace ombrelta::e2e
