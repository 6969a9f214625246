// The link and document table and the footer of the real index page: what
// is gathered, how each row reads, and the date and time of the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e.h"

namespace ombrelta::e2e {
namespace {

// Gives `path` (a link itself, not its target) the local modification time.
void set_time(const std::string& path, int year, int month, int day, int hour, int minute) {
  // The seconds are fixed at 30; the table shows only the minute, so 7 and 9 come out as "07:09"
  // whatever the seconds are.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 30;
  // -1 lets mktime decide whether daylight saving time applies on that date, so the local hour and
  // minute come back unchanged in the table in summer and in winter.
  tm.tm_isdst = -1;
  const timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
  // AT_SYMLINK_NOFOLLOW stamps a symbolic link itself, which is what lets the dangling link test
  // set a time even though its target does not exist.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The local date and time as the footer writes them.
std::string clock_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  // For example 5 March 2024, 07:09 becomes "20240305 07:09". That is 14 characters, well within
  // the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y%m%d %H:%M", &tm);
  return text;
}

std::string row(const std::string& path, const std::string& description, const std::string& date,
                const std::string& time, const std::string& size) {
  // The path is both the href and the link text. The literal word "size" always stands in the
  // column before the byte count.
  return "<tr><td><a href=\"" + path + "\">" + path + "</a></td><td>" + description + "</td><td>" +
         date + "</td><td>" + time + "</td><td>size</td><td>" + size + "</td></tr>\r\n";
}

const std::string kHead =
    "<table width=\"100%\"><tr><td>&nbsp;</td><th width=\"100%\">&nbsp;</th><td "
    "colspan=\"4\">&nbsp;</td></tr>\r\n";
// This row is expected only when the working folder holds pictures, as in the first case. The
// parent folder's own zdia0001.html does not bring it.
const std::string kSlideshow =
    "<tr><th align=\"left\" bgcolor=\"#666666\"><a href=\"zdia0001.html\" "
    "target=\"_top\">Slideshow</a></td>"
    "<td colspan=\"5\">&nbsp;</td></tr>\r\n";

std::string footer(const std::string& stamp) {
  return "</table><p>Ombrelta ver 3.2 with slideshow - www.ombrelta.example/software - <i>" +
         stamp + "</i></body></html>\r\n";
}

// Runs ombrelta in `folder` and returns the index page from its table on;
// the footer's date and time must be those of a minute during the run.
std::string table_section(const std::string& folder, RunResult& r) {
  // The run may cross into the next minute, so the footer must match the clock taken either before
  // or after it. A run spanning two minute changes would match neither.
  const std::string before = clock_stamp();
  r = run_ombrelta(folder, {}, "\n");
  const std::string after = clock_stamp();
  const std::string page = read_file(folder + "/index.html");
  const std::size_t start = page.find("<table width=\"100%\">");
  // Returning the whole page with a marker makes the comparison fail and show what was written
  // instead of a table.
  if (start == std::string::npos) return "(no table) " + page;
  std::string table = page.substr(start);
  for (const std::string& stamp : {before, after}) {
    // Replacing the footer with "(footer)" keeps the expected strings free of the clock.
    if (table.ends_with(footer(stamp)))
      return table.substr(0, table.size() - footer(stamp).size()) + "(footer)";
  }
  return table + "(footer not of the run's time: " + before + " / " + after + ")";
}

TEST(LinkTableE2e, RowsOfTheTable) {
  struct Case {
    const char* name;
    // Makes the files of the case in `work`, which holds an empty
    // "index.txt", and in its parent folder.
    std::function<void(const std::string& parent, const std::string& work)> make;
    std::string table;    // from the table's head on, the footer as "(footer)"
    std::string console;  // after the banner
  };
  // These are the date and time that set_time(…, 2021, 3, 5, 7, 9) produces in the rows.
  const std::string d = "20210305", t = "07:09", no = "could not be accessed";
  const std::vector<Case> cases{
      {"pages and documents of every type",
       [](const std::string& parent, const std::string& work) {
         // The parent folder: its pages, but no slideshow page.
         write_file(parent + "/index.html", "<html><head><title>Home</title></head></html>\r\n");
         // Neither this page nor notes.doc gets a row: of the parent folder, the expected table
         // lists only Old.HTM and index.html.
         write_file(parent + "/zdia0001.html", "<title>Slide</title>");
         // Upper-case names get "&nbsp" instead of a title and are also reported on the console.
         // The same holds for REPORT2.DOC and sub/PAGE2.HTM.
         write_file(parent + "/Old.HTM", "<title>Old</title>");
         write_file(parent + "/notes.doc", "parent documents are not listed");
         // The working folder.
         write_file(work + "/a.jpg", "jpeg");
         write_file(work + "/b.jpg", "jpeg");
         write_file(work + "/thumbs/a.jpg", "jp");
         // A page in the working folder itself has no row in the expected table, unlike
         // sub/page.html.
         write_file(work + "/page.htm", "<title>Not gathered</title>");
         // The title "Sub & more" appears unescaped in the row. The size is 8 + 40 = 48 bytes.
         write_file(work + "/sub/page.html",
                    "<html>\r\n<head><title>Sub & more</title></head>\r\n");
         write_file(work + "/sub/PAGE2.HTM", "<title>Not read</title>");
         write_file(work + "/sub/zdia0001.html", "<title>Slide</title>");
         write_file(work + "/sub/notes.doc", "subdirectory documents are not listed");
         write_file(work + "/report.doc", "123456789");
         write_file(work + "/REPORT2.DOC", "12");
         write_file(work + "/notes.txt", "a note\r\n");
         write_file(work + "/song.mp3", "ID3");
         write_file(work + "/sheet.xls", "");
         // The length 17 keeps the two NUL bytes, which the string would otherwise stop at. The
         // description "Deck" comes from name='Deck'.
         write_file(work + "/talk.ppt", std::string("\xD0\xCF\x11\xE0\0\0name='Deck'", 17));
         // The description "Photo index" is taken from the name = '…' line. The file is 12 + 25 +
         // 12 = 49 bytes.
         write_file(work + "/prog.pas", "program p;\r\n  name = 'Photo index';\r\nbegin end.\r\n");
         write_file(work + "/tool.exe", "MZ");
         write_file(work + "/anim.swf", "FWS");
         write_file(work + "/clip.wmv", "0&");
         // A name with no extension gets no row.
         write_file(work + "/readme", "no type");
         // The "../" entries stamp the parent's pages through the working folder.
         for (const char* p :
              {"../index.html", "../Old.HTM", "report.doc", "REPORT2.DOC", "notes.txt", "song.mp3",
               "sheet.xls", "talk.ppt", "prog.pas", "tool.exe", "anim.swf", "clip.wmv",
               "sub/page.html", "sub/PAGE2.HTM"}) {
           set_time(work + "/" + p, 2021, 3, 5, 7, 9);
         }
         // This call must follow the loop, which has already stamped prog.pas with the 2021 time;
         // it gives the row "19991231" and "23:58".
         set_time(work + "/prog.pas", 1999, 12, 31, 23, 58);
       },
       kHead + kSlideshow + row("../Old.HTM", "&nbsp", d, t, "18") +
           row("../index.html", "Home", d, t, "47") + row("REPORT2.DOC", "&nbsp", d, t, "2") +
           row("anim.swf", "&nbsp", d, t, "3") + row("clip.wmv", "&nbsp", d, t, "2") +
           row("notes.txt", "Text file", d, t, "8") +
           row("prog.pas", "Photo index", "19991231", "23:58", "49") +
           row("report.doc", "Word document", d, t, "9") +
           row("sheet.xls", "Excel regneark", d, t, "0") + row("song.mp3", "mp* file", d, t, "3") +
           row("sub/PAGE2.HTM", "&nbsp", d, t, "23") +
           row("sub/page.html", "Sub & more", d, t, "48") + row("talk.ppt", "Deck", d, t, "17") +
           row("tool.exe", "Binary executable", d, t, "2") + "(footer)",
       "../Old.HTM\a\nREPORT2.DOC\a\nsub/PAGE2.HTM\a\n"
       "3 files and 0 directories upcase\a\n"
       "2 files and 2 directories plus 14 other documents found\n\n"},
      {"folders and pipes cannot be accessed",
       [](const std::string&, const std::string& work) {
         make_dir(work + "/old.doc");
         set_time(work + "/old.doc", 2020, 1, 2, 3, 4);
         // In the expected strings, rows stand in byte order of their paths, so ".hidden.txt"
         // precedes "old.doc".
         chmod((work + "/old.doc").c_str(), 0555);  // a read-only folder: attribute 0x11
         make_dir(work + "/plain.doc");             // a plain folder: never listed
         // A FIFO is listed as "could not be accessed" with size 0, like the read-only folder.
         ASSERT_EQ(mkfifo((work + "/pipe.txt").c_str(), 0644), 0);
         set_time(work + "/pipe.txt", 2020, 1, 2, 3, 5);
         write_file(work + "/.hidden.txt", "hidden");
         set_time(work + "/.hidden.txt", 2020, 1, 2, 3, 7);
       },
       kHead + row(".hidden.txt", "Text file", "20200102", "03:07", "6") +
           row("old.doc", no, "20200102", "03:04", "0") +
           row("pipe.txt", no, "20200102", "03:05", "0") + "(footer)",
       ""},
      {"a document of 3 GB shows its true size",
       [](const std::string&, const std::string& work) {
         write_file(work + "/big.doc", "");
         // 3'000'000'000 exceeds a 32-bit int, and the row must still show all ten digits.
         ASSERT_EQ(truncate((work + "/big.doc").c_str(), 3'000'000'000LL), 0);
         set_time(work + "/big.doc", 2024, 3, 5, 7, 9);
       },
       kHead + row("big.doc", "Word document", "20240305", "07:09", "3000000000") + "(footer)", ""},
      {"an empty folder gets head and footer only", [](const std::string&, const std::string&) {},
       kHead + "(footer)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The working folder sits one level down so that its parent holds only what the case writes.
    const std::string work = dir / "work";
    write_file(work + "/index.txt", "");
    c.make(dir.path(), work);
    RunResult r;
    EXPECT_EQ(table_section(work, r), c.table);
    EXPECT_EQ(r.out, kBanner + c.console);
    EXPECT_EQ(r.status, 0);
  }
}

TEST(LinkTableE2e, ADanglingLinkCannotBeAccessed) {
  if (under_wine()) GTEST_SKIP() << "Wine does not list a symbolic link whose target is missing";
  TempDir dir;
  const std::string work = dir / "work";
  write_file(work + "/index.txt", "");
  ASSERT_EQ(symlink("missing-target", (work + "/gone.txt").c_str()), 0);
  // Only the link itself can be stamped, since following it would find no target.
  set_time(work + "/gone.txt", 2020, 1, 2, 3, 6);

  RunResult r;
  const std::string table = table_section(work, r);
  EXPECT_EQ(table, kHead + row("gone.txt", "could not be accessed", "20200102", "03:06", "0") +
                       "(footer)");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace ombrelta::e2e
