// A whole tree in one run: the pages against the index program run twice
// over by hand in every gallery, what is left alone, and what is said.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/site_e2e.h"

namespace ombrelta::site::e2e {
namespace {

using ombrelta::testing::make_dir;
using ombrelta::testing::read_file;
using ombrelta::testing::write_file;
using Files = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

// The galleries of the tree below, in walk order.
const Strings kGalleries = {
    "", "2024/", "2024/autumn/", "2024/autumn/clash/", "2024/Summer/", "2025/", "2025/winter/"};

// Three levels of galleries below the root: upper-case names, a copy to
// rename, a rename that clashes (in a gallery with a page of an earlier
// run), a document, a page in a folder that is no gallery; a dot folder and
// a linked folder to leave alone.
void make_tree(const TempDir& dir) {
  const std::string site = dir / "site/";
  write_file(site + "index.txt", "Pictures\r\nAll our trips.\r\n");
  write_file(site + "a.jpg", "picture a");
  write_file(site + "b.jpg", "picture b");
  write_file(site + "notes/page.htm", "<html><title>Notes</title></html>\r\n");
  write_file(site + "2024/index.txt", "Year 2024\r\n");
  write_file(site + "2024/c.jpg", "picture c");
  write_file(site + "2024/Summer/index.txt", "Summer by the sea\r\n");
  write_file(site + "2024/Summer/Beach.jpg", "picture Beach");
  write_file(site + "2024/Summer/d.jpg", "picture d");
  write_file(site + "2024/Summer/thumbs/m_d.jpg", "copy d");
  write_file(site + "2024/Summer/thumbs/Beach.jpg", "copy Beach");
  write_file(site + "2024/autumn/index.txt", "Autumn\r\n");
  write_file(site + "2024/autumn/e.jpg", "picture e");
  write_file(site + "2024/autumn/clash/index.txt", "Clash\r\n");
  write_file(site + "2024/autumn/clash/f.jpg", "picture f");
  write_file(site + "2024/autumn/clash/thumbs/m_f.jpg", "copy f");
  write_file(site + "2024/autumn/clash/thumbs/F.jpg", "other copy f");
  write_file(site + "2024/autumn/clash/index.html", "<html><title>Clash, as it was</title></html>");
  write_file(site + "2025/index.txt", "Year 2025\r\n");
  write_file(site + "2025/plan.txt", "Where to go\r\n");
  write_file(site + "2025/winter/index.txt", "Winter\r\n");
  write_file(site + "2025/winter/g.jpg", "picture g");
  write_file(site + "2025/winter/h.jpg", "picture h");
  write_file(site + ".private/index.txt", "Private\r\n");
  write_file(site + ".private/p.jpg", "picture p");
  write_file(dir / "outside/index.txt", "Outside\r\n");
  write_file(dir / "outside/q.jpg", "picture q");
  ASSERT_EQ(symlink("../outside", (site + "linked").c_str()), 0);
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `text` at `at` starts with cells of a date, a time, "size" and a
// number; their length when it does, else 0.
std::size_t stamp_cells(const std::string& text, std::size_t at) {
  std::size_t end = at;
  for (const char* shape : {"date", "time", "size", "number"}) {
    if (text.compare(end, 4, "<td>") != 0) return 0;
    const std::size_t close = text.find("</td>", end + 4);
    if (close == std::string::npos) return 0;
    const std::string_view cell(text.data() + end + 4, close - end - 4);
    const std::string_view kind(shape);
    const bool fits = kind == "date" ? cell.size() == 8 && all_digits(cell)
                      : kind == "time"
                          ? cell.size() == 5 && cell[2] == ':' && all_digits(cell.substr(0, 2)) &&
                                all_digits(cell.substr(3))
                      : kind == "size" ? cell == "size"
                                       : all_digits(cell);
    if (!fits) return 0;
    end = close + 5;
  }
  return end - at;
}

// The date, time and size cells of linked pages, and the time of the
// footer, which tell when each page was written.
std::string masked(std::string page) {
  for (std::size_t at = page.find("<td><a href=\""); at != std::string::npos;
       at = page.find("<td><a href=\"", at + 1)) {
    const std::size_t link_end = page.find("</a></td><td>", at);
    if (link_end == std::string::npos) break;
    const std::string_view link(page.data() + at, link_end - at);
    if (link.find(".htm") == std::string_view::npos) continue;
    const std::size_t title_end = page.find("</td>", link_end + 13);
    if (title_end == std::string::npos) break;
    const std::size_t cells = title_end + 5;
    if (const std::size_t length = stamp_cells(page, cells); length > 0)
      page.replace(cells, length, "<td>DATE TIME SIZE</td>");
  }
  const std::size_t footer = page.rfind(" - <i>");
  if (footer != std::string::npos && page.compare(footer + 20, 4, "</i>") == 0)
    page.replace(footer, 24, " - <i>TIME</i>");
  return page;
}

// The folder of a page the run made ("" for the root, else "a/b/"), or
// nothing when `path` is no page of a gallery under site/.
std::optional<std::string> page_folder(const std::string& path) {
  if (!path.starts_with("site/")) return std::nullopt;
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  const bool slide = name.size() == 13 && name.starts_with("zdia") &&
                     all_digits(std::string_view(name).substr(4, 4)) && name.ends_with(".html");
  if (name != "index.html" && !slide) return std::nullopt;
  return path.substr(5, slash + 1 - 5);
}

Files masked_pages(Files files) {
  for (auto& [path, bytes] : files) {
    if (path.ends_with("index.html")) bytes = masked(bytes);
  }
  return files;
}

// What `ombrelta` run twice over in every gallery by hand gives, on a copy
// of the tree made before the run.
void index_by_hand(const std::string& site) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& gallery : kGalleries) {
      run_program(OMBRELTA_BINARY, site + "/" + gallery, {});
    }
  }
}

TEST(Tree, OneRunGivesThePagesOfTheByHandDoubleRun) {
  TempDir dir;
  make_tree(dir);
  TempDir by_hand;
  ASSERT_EQ(std::system(("cp -a '" + dir.path() + "/.' '" + by_hand.path() + "'").c_str()), 0);
  const Files before = files_under(dir.path());

  const RunResult run = run_site(dir.path(), {"--no-copies", "site"});
  index_by_hand(by_hand / "site");

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(summary(run),
            "6 galleries indexed, 0 renditions made, 0 videos made, 0 copies made, 2 case "
            "warnings, 1 failed");
  EXPECT_EQ(run.err,
            "site/2024:\n"
            "  Summer\n"
            "  0 files and 1 directories upcase\n"
            "  1 files and 2 directories plus 3 other documents found\n"
            "site/2024/autumn/clash:\n"
            "  Runtime error 5 (access denied: thumbs/f.jpg)\n"
            "site/2024/Summer:\n"
            "  Beach.jpg\n"
            "  1 files and 0 directories upcase\n"
            "  2 files and 1 directories plus 1 other documents found\n");

  const Files after = files_under(dir.path());
  EXPECT_EQ(masked_pages(after), masked_pages(files_under(by_hand.path())));

  // Every table lists its parent's and its gallery subfolders' pages, with
  // their titles.
  const auto row = [](const std::string& link, const std::string& title) {
    return "<tr><td><a href=\"" + link + "\">" + link + "</a></td><td>" + title +
           "</td><td>DATE TIME SIZE</td></tr>";
  };
  const std::string root = masked(after.at("site/index.html"));
  for (const std::string& expected :
       {row("2024/index.html", "Year 2024"), row("2025/index.html", "Year 2025"),
        row("notes/page.htm", "Notes")}) {
    EXPECT_NE(root.find(expected), std::string::npos) << expected << "\n" << root;
  }
  const std::string year = masked(after.at("site/2024/index.html"));
  for (const std::string& expected :
       {row("../index.html", "Pictures"), row("autumn/index.html", "Autumn"),
        row("Summer/index.html", "Summer by the sea")}) {
    EXPECT_NE(year.find(expected), std::string::npos) << expected << "\n" << year;
  }
  const std::string autumn = masked(after.at("site/2024/autumn/index.html"));
  for (const std::string& expected :
       {row("../index.html", "Year 2024"), row("clash/index.html", "Clash, as it was")}) {
    EXPECT_NE(autumn.find(expected), std::string::npos) << expected << "\n" << autumn;
  }

  // Nothing changed but the galleries' pages and the renamed copy; the
  // failed gallery keeps its page, the dot folder and the linked folder
  // have none.
  Files expected = before;
  expected["site/2024/Summer/thumbs/d.jpg"] = expected.at("site/2024/Summer/thumbs/m_d.jpg");
  expected.erase("site/2024/Summer/thumbs/m_d.jpg");
  for (const auto& [path, bytes] : after) {
    const auto old = expected.find(path);
    if (old != expected.end()) {
      EXPECT_EQ(bytes, old->second) << path;
      expected.erase(old);
      continue;
    }
    const std::optional<std::string> folder = page_folder(path);
    ASSERT_TRUE(folder) << path << " was made";
    EXPECT_NE(std::find(kGalleries.begin(), kGalleries.end(), *folder), kGalleries.end()) << path;
  }
  EXPECT_TRUE(expected.empty()) << expected.begin()->first << " is gone";
}

// The index runs, seen by an index program that logs where it runs: each
// gallery after its parent, a second run only where a neighbour's page is
// new or has a new title, and never two runs in one folder at once.
TEST(Tree, SecondRunsOnlyWhereANeighboursPageIsNewOrRetitled) {
  TempDir dir;
  make_tree(dir);
  const std::string log = dir / "runs.log";
  const std::string program = dir / "bin/ombrelta";
  write_index_program(program, "echo \"start ${PWD#" + dir.path() + "/site}\" >> " + log +
                                   "\nmkdir .running || echo \"twice ${PWD}\" >> " + log +
                                   "\n'" OMBRELTA_BINARY
                                   "' </dev/null\nstatus=$?\nrmdir .running\n"
                                   "echo \"end ${PWD#" +
                                   dir.path() + "/site}\" >> " + log + "\nexit $status");
  const auto runs = [&](const Strings& args) {
    write_file(log, "");
    const RunResult run = run_site(dir / "site", args);
    EXPECT_EQ(run.status, 1) << run.err;  // the clash
    std::map<std::string, int> count;
    std::set<std::string> ended;
    for (std::size_t at = 0, end; (end = read_file(log).find('\n', at)) != std::string::npos;
         at = end + 1) {
      const std::string line = read_file(log).substr(at, end - at);
      EXPECT_FALSE(line.starts_with("twice")) << line;
      const std::string folder = line.substr(line.find(' ') + 1);
      if (line.starts_with("end")) {
        ended.insert(folder);
        continue;
      }
      ++count[folder];
      // The gallery above had its first run.
      const std::size_t slash = folder.rfind('/');
      if (slash != 0 && slash != std::string::npos) {
        EXPECT_TRUE(ended.contains(folder.substr(0, slash))) << folder;
      }
    }
    return count;
  };
  const std::vector<std::string> args = {"--no-copies", "-j", "3", "--ombrelta", program};
  // No page yet: the galleries with galleries in them run twice.
  EXPECT_EQ(runs(args), (std::map<std::string, int>{{"", 2},
                                                    {"/2024", 2},
                                                    {"/2024/Summer", 1},
                                                    {"/2024/autumn", 1},
                                                    {"/2024/autumn/clash", 1},
                                                    {"/2025", 2},
                                                    {"/2025/winter", 1}}));
  // The pages are there: once each.
  EXPECT_EQ(runs(args), (std::map<std::string, int>{{"", 1},
                                                    {"/2024", 1},
                                                    {"/2024/Summer", 1},
                                                    {"/2024/autumn", 1},
                                                    {"/2024/autumn/clash", 1},
                                                    {"/2025", 1},
                                                    {"/2025/winter", 1}}));
  // A new title: the galleries whose tables show it run again, and show it.
  write_file(dir / "site/2025/index.txt", "The year 2025\r\n");
  EXPECT_EQ(runs(args), (std::map<std::string, int>{{"", 2},
                                                    {"/2024", 1},
                                                    {"/2024/Summer", 1},
                                                    {"/2024/autumn", 1},
                                                    {"/2024/autumn/clash", 1},
                                                    {"/2025", 1},
                                                    {"/2025/winter", 1}}));
  EXPECT_NE(read_file(dir / "site/index.html").find("<td>The year 2025</td>"), std::string::npos);
  EXPECT_NE(read_file(dir / "site/2025/winter/index.html").find("<td>The year 2025</td>"),
            std::string::npos);
}

}  // namespace
}  // namespace ombrelta::site::e2e
