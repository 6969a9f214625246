/*
 * Checks the command-line parser through a helper that passes arguments as main would. A
 * successful parse fills `options` with the copy settings, the quiet flag and the folders. A usage
 * error leaves `options` empty, sets exit status 2 and writes only to `err`. Help and version also
 * leave `options` empty but end with status 0 and write to `out`.
 */
#include "copies/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/processors.h"

namespace ombrelta::copies {
namespace {

// The program name goes in front because parse_options reads the whole argument vector, argv[0]
// included; `args` outlives the call, so the pointers from `data()` stay valid.
ParsedOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "ombrelta-copies");
  return parse_options(static_cast<int>(args.size()), args.data());
}

TEST(Options, Defaults) {
  const ParsedOptions parsed = parse({});
  ASSERT_TRUE(parsed.options);
  const copymaker::CopySettings& s = parsed.options->settings;
  ASSERT_EQ(s.sizes.size(), 2u);
  // A folder and its size text are joined as on the command line: h160 bounds the height alone,
  // 1600x1200 bounds both sides.
  EXPECT_EQ(s.sizes[0].folder + "=" + copymaker::size_text(s.sizes[0]), "thumbs=h160");
  EXPECT_EQ(s.sizes[1].folder + "=" + copymaker::size_text(s.sizes[1]), "medium=1600x1200");
  EXPECT_EQ(s.quality, 85);
  EXPECT_EQ(s.max_pixels, 200'000'000u);
  EXPECT_EQ(s.max_seconds, 120u);
  EXPECT_FALSE(s.keep_metadata || s.force || s.dry_run || parsed.options->quiet);
  EXPECT_EQ(s.jobs, companion::processor_count());
  EXPECT_TRUE(parsed.options->folders.empty());
}

TEST(Options, EveryOption) {
  // Both the separate-value and the `=` forms of --copy are used; the max-pixels value is above
  // 2^32, so the setting must keep it whole.
  const ParsedOptions parsed =
      parse({"--copy", "small=w300", "--copy=big=1200x900", "--quality", "70", "--keep-metadata",
             "--force", "--max-pixels", "50000000000", "--max-seconds", "7", "--dry-run", "-j", "3",
             "-q", "a", "b c"});
  ASSERT_TRUE(parsed.options) << parsed.err;
  const copymaker::CopySettings& s = parsed.options->settings;
  ASSERT_EQ(s.sizes.size(), 2u);
  EXPECT_EQ(s.sizes[0].folder, "small");
  EXPECT_EQ(s.sizes[1].folder, "big");
  EXPECT_EQ(s.quality, 70);
  EXPECT_EQ(s.max_pixels, 50'000'000'000u);
  EXPECT_EQ(s.max_seconds, 7u);
  EXPECT_TRUE(s.keep_metadata && s.force && s.dry_run && parsed.options->quiet);
  EXPECT_EQ(s.jobs, 3);
  EXPECT_EQ(parsed.options->folders, (std::vector<std::string>{"a", "b c"}));
}

// Each --copy takes one value: a folder may follow it.
TEST(Options, FoldersAfterACopy) {
  // Each --copy takes exactly one argument, so the word after its value is a folder.
  const ParsedOptions parsed = parse({"--copy", "a=h1", "pics", "--copy", "b=w2", "more"});
  ASSERT_TRUE(parsed.options) << parsed.err;
  EXPECT_EQ(parsed.options->settings.sizes.size(), 2u);
  EXPECT_EQ(parsed.options->folders, (std::vector<std::string>{"pics", "more"}));
}

TEST(Options, UsageErrorsEndWithStatusTwo) {
  // Each list fails for one reason: no `=`, a zero height, a folder name starting with a dot, a
  // quality outside 1 to 100 or not a number, zero jobs, an unknown option, a folder named twice,
  // a value missing, or a zero or non-numeric limit.
  const std::vector<std::vector<const char*>> wrong = {
      {"--copy", "thumbs"},
      {"--copy", "thumbs=h0"},
      {"--copy", ".t=h10"},
      {"--quality", "0"},
      {"--quality", "101"},
      {"--quality", "x"},
      {"--jobs", "0"},
      {"--unknown"},
      {"--copy", "a=h1", "--copy", "a=w2"},
      {"--copy"},
      {"--max-pixels", "0"},
      {"--max-pixels", "x"},
      {"--max-seconds", "0"},
      {"--max-seconds", "x"},
  };
  for (const auto& args : wrong) {
    const ParsedOptions parsed = parse(args);
    EXPECT_FALSE(parsed.options) << args[0];
    EXPECT_EQ(parsed.exit_status, 2) << args[0];
    EXPECT_NE(parsed.err, "") << args[0];
    EXPECT_EQ(parsed.out, "") << args[0];
  }
  // Only a substring is checked, so the wording around it may change.
  EXPECT_NE(
      parse({"--copy", "a=h1", "--copy", "a=w2"}).err.find("the copy folder a is named twice"),
      std::string::npos);
}

TEST(Options, HelpAndVersion) {
  const ParsedOptions help = parse({"--help"});
  EXPECT_FALSE(help.options);
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("Usage: ombrelta-copies [OPTIONS] [FOLDER...]"), std::string::npos);
  EXPECT_NE(help.out.find("--keep-metadata"), std::string::npos);
  EXPECT_NE(help.out.find("--max-pixels N"), std::string::npos);
  EXPECT_NE(help.out.find("--max-seconds N"), std::string::npos);
  const ParsedOptions version = parse({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  // OMBRELTA_VERSION is a string literal joined at compile time; the line ends with a newline.
  EXPECT_EQ(version.out, "ombrelta-copies " OMBRELTA_VERSION "\n");
}

}  // namespace
}  // namespace ombrelta::copies
