/*
 * Checks find_copy against the index program's own lookup, case by case on real folders. Each case
 * writes its files into a fresh "sub" folder, lists the folder, appends the names in listing order
 * to a FolderIndex, seals it, and compares state, name and plain_too. The test then looks up
 * "sub/m_" + picture and "sub/" + picture through system_platform() from inside the temporary
 * directory. The pending name is preferred, and it must match the same name.
 */
#include "rules/copy_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companion/files.h"
#include "platform/platform.h"
#include "support/files.h"

namespace ombrelta::copymaker {
namespace {

using ombrelta::testing::TempDir;

// The copy the index program's own lookup finds, in a real folder.
struct Case {
  std::vector<std::string> files;  // in the copy folder
  std::string picture;
  CopyFound::State state;
  std::string found;
  bool plain_too = false;
};

TEST(CopyLookup, FindsWhatTheIndexProgramFinds) {
  // These cases expect lookup to ignore case for A to Z only, to prefer an exact byte match, and
  // otherwise to take the first in listing order. An "m_" name is pending, with plain_too set when
  // a plain copy is present as well.
  const Case cases[] = {
      {{}, "a.jpg", CopyFound::State::kMissing, ""},
      {{"b.jpg", "a.jpeg", "a.jpg.txt"}, "a.jpg", CopyFound::State::kMissing, ""},
      {{"a.jpg"}, "a.jpg", CopyFound::State::kPresent, "a.jpg"},
      {{"A.JPG"}, "a.jpg", CopyFound::State::kPresent, "A.JPG"},
      {{"a.JPG", "A.JPG"}, "a.jpg", CopyFound::State::kPresent, "A.JPG"},  // first in listing order
      {{"A.JPG", "a.jpg", "a.JPG"},
       "a.jpg",
       CopyFound::State::kPresent,
       "a.jpg"},                                                   // exact bytes win
      {{"\xE9.jpg"}, "\xC9.jpg", CopyFound::State::kMissing, ""},  // only A to Z fold
      {{"m_a.jpg"}, "a.jpg", CopyFound::State::kPending, "m_a.jpg"},
      {{"M_A.JPG"}, "a.jpg", CopyFound::State::kPending, "M_A.JPG"},
      {{"m_a.jpg", "A.jpg"}, "a.jpg", CopyFound::State::kPending, "m_a.jpg", true},
      {{"m_b.jpg", "mm_a.jpg"}, "a.jpg", CopyFound::State::kMissing, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& name : c.files)
      ombrelta::testing::write_file(dir / ("sub/" + name), "x");
    // Made after the writes, so the case with no files still has an empty folder to open.
    ombrelta::testing::make_dir(dir / "sub");
    const companion::UniqueFd sub = companion::open_folder(dir / "sub");
    std::vector<std::string> names;
    ASSERT_TRUE(companion::list_names(sub.get(), names));
    FolderIndex index;
    // The order appended is the listing order, which the "first in listing order" case depends on.
    // find_copy is called only after seal().
    for (const std::string& name : names) index.append(name, true);
    index.seal();
    const CopyFound found = find_copy(index, c.picture);
    const std::string what = c.picture + " among " + std::to_string(c.files.size()) + " files";
    EXPECT_EQ(found.state, c.state) << what;
    EXPECT_EQ(found.name, c.found) << what;
    EXPECT_EQ(found.plain_too, c.plain_too) << what;

    // The same through the index program's platform.
    const auto old = std::filesystem::current_path();
    // The platform's lookups resolve relative to the current directory. It is restored before the
    // assertions, so a failure leaves later tests where they started.
    std::filesystem::current_path(dir.path());
    auto os = system_platform();
    const auto pending = os->lookup("sub/m_" + c.picture);
    const auto plain = os->lookup("sub/" + c.picture);
    std::filesystem::current_path(old);
    // A pending copy wins over a plain one, matching find_copy's answer for "m_a.jpg" beside
    // "A.jpg".
    const auto& index_finds = pending ? pending : plain;
    EXPECT_EQ(index_finds ? index_finds->name.str() : "", c.found) << what;
  }
}

}  // namespace
}  // namespace ombrelta::copymaker
