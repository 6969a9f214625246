// What is said of folders the watch cannot fully see, and which file
// systems those are.
#include "watch/notices.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "companion/files.h"
#include "support/files.h"
#include "watch/file_systems.h"

namespace ombrelta::watch {
namespace {

// The second argument being true picks the limit's text, with the limit, the sysctl key, the look
// interval and a raised value to set: for a limit of 8192 the suggestion is 524288.
TEST(WatchNotices, TheLimitIsNamedWithHowToRaiseIt) {
  EXPECT_EQ(unwatched_notice("photos/2024", true, 8192, 0, std::chrono::seconds(60)),
            "photos/2024: no watch: the system's limit of 8192 watched folders per user "
            "(fs.inotify.max_user_watches) is reached; the folders past it are looked at every "
            "60 s instead.\n"
            "  To raise it: sysctl fs.inotify.max_user_watches=524288, and to keep it, the line "
            "fs.inotify.max_user_watches=524288 in a file of /etc/sysctl.d/\n");
  // A limit already high is doubled.
  EXPECT_NE(unwatched_notice("p", true, 1000000, 0, std::chrono::seconds(60))
                .find("fs.inotify.max_user_watches=2000000"),
            std::string::npos);
  // When no limit is given, the errno's text goes in brackets and no advice follows; 1500 ms is
  // written as 1.5 s.
  EXPECT_EQ(unwatched_notice("p", false, std::nullopt, EACCES, std::chrono::milliseconds(1500)),
            "p: no watch (Permission denied): looked at every 1.5 s instead\n");
  // A remote file system's notice names its kind and says its folders are looked at every interval
  // as well as watched.
  EXPECT_EQ(remote_notice("mnt/share", "NFS", std::chrono::seconds(60)),
            "mnt/share: on a NFS file system, whose changes made on other machines no watch sees: "
            "its folders are also looked at every 60 s\n");
}

TEST(WatchFileSystems, NetworkAndUserSpaceFileSystemsAreKnown) {
  struct Case {
    long type;
    const char* name;  // nullptr: local
  };
  // Each type number is paired with the name expected back; a nullptr row expects std::nullopt.
  const Case cases[] = {
      {0x6969, "NFS"},       {0xff534d42, "CIFS"}, {0xfe534d42, "SMB2"}, {0x517b, "SMB"},
      {0x65735546, "FUSE"},  {0x01021997, "9p"},   {0xef53, nullptr},  // ext4
      {0x01021994, nullptr},                                           // tmpfs
      {0x58465342, nullptr},                                           // XFS
  };
  for (const Case& c : cases) {
    // An optional name: a name only for file systems whose writes made elsewhere no watch sees.
    const auto found = unseen_writes_file_system(c.type);
    if (c.name) {
      // On a mismatch the type is printed in hex, as written in the table.
      EXPECT_EQ(found, c.name) << std::hex << c.type;
    } else {
      EXPECT_EQ(found, std::nullopt) << std::hex << c.type;
    }
  }
  // A temporary folder is on a local file system here.
  ombrelta::testing::TempDir dir;
  // The open folder handle lives only until this call returns.
  EXPECT_EQ(unseen_writes_file_system_of(companion::open_folder(dir.path()).get()), std::nullopt);
}

}  // namespace
}  // namespace ombrelta::watch
