// Symbolic links planted in a shared folder cannot turn a run against other
// files: a page name that is a link is replaced by the page, its target
// never written, and a text that is a link is read only when the link's
// owner also owns what it leads to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "e2e/e2e.h"

namespace ombrelta::e2e {
namespace {

TEST(SymlinksE2e, PageNamesThatAreLinksAreReplacedNeverWrittenThrough) {
  TempDir dir;
  const std::string site = dir / "site";
  write_file(dir / "o/victim.doc", "victim");
  write_file(site + "/a.jpg", "picture a");
  write_file(site + "/b.jpg", "picture b");
  ASSERT_EQ(symlink("../o/new.conf", (site + "/index.html").c_str()), 0);
  // Wine shows a link to a device as the device itself, which no Windows
  // folder holds: that name is a plain old page there.
  if (under_wine()) {
    write_file(site + "/zdia0001.html", "an old page");
  } else {
    ASSERT_EQ(symlink("/dev/full", (site + "/zdia0001.html").c_str()), 0);
  }
  ASSERT_EQ(symlink("../o/victim.doc", (site + "/zdia0002.html").c_str()), 0);
  const RunResult r = run_ombrelta(site);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(dir / "o/victim.doc"), "victim");
  EXPECT_FALSE(exists(dir / "o/new.conf"));
  for (const char* page : {"index.html", "zdia0001.html", "zdia0002.html"}) {
    struct stat st {};
    ASSERT_EQ(lstat(on_disk(site + "/" + page).c_str(), &st), 0) << page;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << page << " is a plain file now";
  }
  EXPECT_TRUE(read_file(site + "/index.html").ends_with("</i></body></html>\r\n"));
  EXPECT_NE(read_file(site + "/zdia0002.html").find("<img src=\"b.jpg\">"), std::string::npos);
}

TEST(SymlinksE2e, ATextIsReadThroughALinkOnlyWhenTheLinkOwnerOwnsItsTarget) {
  if (under_wine()) GTEST_SKIP() << "Wine shows Linux links to the Windows program as plain files";
  if (geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  constexpr uid_t kOther = 65534;
  // The run's environment holds a secret; /proc/self/environ shows it.
  setenv("OMBRELTA_TEST_TOKEN", "token-4f1d9c", 1);
  struct Case {
    const char* what;
    const char* target;  // relative to the site, or absolute
    uid_t target_owner;  // for a target the test makes
    uid_t link_owner;
    bool read;
  };
  for (const Case& c : {
           Case{"a link to another user's file", "../private/notes.txt", kOther, 0, false},
           Case{"another user's link to the run's environment", "/proc/self/environ", 0, kOther,
                false},
           Case{"another user's link to the user's file", "../private/notes.txt", 0, kOther, false},
           Case{"another user's link to that user's file", "../private/notes.txt", kOther, kOther,
                true},
       }) {
    TempDir dir;
    const std::string site = dir / "site";
    write_file(dir / "private/notes.txt", "Secret title\ndb_username = admin\n");
    ASSERT_EQ(lchown((dir / "private/notes.txt").c_str(), c.target_owner, c.target_owner), 0);
    write_file(site + "/a.jpg", "picture");
    for (const char* name : {"index.txt", "leak.pas"}) {
      const std::string link = site + "/" + name;
      ASSERT_EQ(symlink(c.target, link.c_str()), 0);
      ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    }
    const RunResult r = run_ombrelta(site);
    EXPECT_EQ(r.status, 0) << c.what;
    const std::string page = read_file(site + "/index.html");
    if (c.read) {
      EXPECT_EQ(r.out, kBanner) << c.what;
      EXPECT_NE(page.find("<title>Secret title</title>"), std::string::npos) << c.what;
      EXPECT_NE(page.find("</a></td><td>db_username = admin</td>"), std::string::npos) << c.what;
      continue;
    }
    EXPECT_EQ(r.out, std::string(kBanner) + "File index.txt not found\a\n") << c.what;
    EXPECT_NE(page.find("<a href=\"leak.pas\">leak.pas</a></td><td>could not be accessed</td>"),
              std::string::npos)
        << c.what;
    for (const char* secret : {"Secret", "db_username", "token-4f1d9c"}) {
      EXPECT_EQ(page.find(secret), std::string::npos) << c.what << ": " << secret;
    }
  }
  unsetenv("OMBRELTA_TEST_TOKEN");
}

}  // namespace
}  // namespace ombrelta::e2e
