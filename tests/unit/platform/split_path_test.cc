/*
 * Checks split_path on five paths: the folder part runs up to and including the last slash, the
 * name is the rest, and either part may be empty.
 */
#include "platform/split_path.h"

#include <gtest/gtest.h>

namespace ombrelta {
namespace {

TEST(SplitPath, TheFolderPartKeepsItsSlash) {
  struct Case {
    std::string_view path, folder, name;
  };
  for (const Case& c :
       {Case{"a.jpg", "", "a.jpg"}, Case{"t/a.jpg", "t/", "a.jpg"},
        Case{"t/u/a.jpg", "t/u/", "a.jpg"}, Case{"t/", "t/", ""}, Case{"/a.jpg", "/", "a.jpg"}}) {
    const auto [folder, name] = split_path(c.path);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

}  // namespace
}  // namespace ombrelta
