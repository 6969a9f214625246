/*
 * Checks that Listing hands back its names in the order they were added, each with its
 * may_be_plain_folder flag, and that a copy and its source part ways once either one adds.
 */
#include "platform/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ombrelta {
namespace {

using Names = std::vector<std::pair<std::string, bool>>;

Names names(const Listing& listing) {
  Names out;
  for (const ListedName listed : listing) out.emplace_back(listed.name, listed.may_be_plain_folder);
  return out;
}

TEST(Listing, KeepsNamesOfAnyLengthAndTheirKindInOrder) {
  // Enough names to fill several blocks, some of them long, and an empty one.
  Names want;
  for (int i = 0; i < 20000; ++i) {
    std::string name = i % 1000 == 0 ? std::string(255, static_cast<char>('a' + i % 26))
                                     : "n" + std::to_string(i) + ".jpg";
    // Name 7 is emptied and every thousandth name is 255 bytes, so short, long and empty names
    // share the listing.
    if (i == 7) name.clear();
    want.emplace_back(name, i % 3 == 0);
  }
  Listing listing;
  for (const auto& [name, folder] : want) listing.add(name, folder);
  EXPECT_EQ(listing.size(), want.size());
  EXPECT_EQ(names(listing), want);
  EXPECT_EQ(listing[19999].name, "n19999.jpg");
}

TEST(Listing, ACopySharesTheNamesAndAnAdditionChangesOnlyItsOwner) {
  Listing first;
  first.add("a.jpg", false);
  // Added with no flag, sub reads back with may_be_plain_folder true.
  first.add("sub");
  Listing second = first;
  second.add("b.jpg", false);
  // Each side adds after the copy, and neither sees the other's name.
  first.add("c.jpg");
  EXPECT_EQ(names(first), (Names{{"a.jpg", false}, {"sub", true}, {"c.jpg", true}}));
  EXPECT_EQ(names(second), (Names{{"a.jpg", false}, {"sub", true}, {"b.jpg", false}}));
  EXPECT_TRUE(Listing().empty());
}

}  // namespace
}  // namespace ombrelta
