/*
 * Tests head_and_introduction and the readers behind it, which turn "index.txt" into the start of
 * the index page. That start is the fixed head, then the first line as a title in both <title> and
 * <h2>, then the rest of the file as the introduction. Expected bytes come from index_text_model
 * through reference, and tricky_texts supplies inputs that meet those rules at their edges. The
 * same texts are also read through chunked_input at several read sizes, so the result must not
 * depend on where block boundaries fall. Further tests pin the page start exactly, the fallback
 * without a readable file, and the order and failure of file and console operations.
 */
#include "pages/index_head.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake/chunked_source.h"
#include "fake/fake_platform.h"
#include "fake/index_text_model.h"
#include "fake/render_page.h"
#include "pages/index_text.h"
#include "platform/file_error.h"

namespace ombrelta {
namespace {

using testing::chunked_input;
using testing::FakePlatform;
using testing::index_text_model;
using testing::IndexTextModel;
using testing::render_page;
using testing::with_entities;

// 65,536 bytes. The texts are built around this boundary, and the first test reads in chunks of
// this size.
constexpr std::size_t kBlock = 64 * 1024;

const std::string kMeta =
    "<meta name=\"GENERATOR\" content=\"Ombrelta ver 3.2 with slideshow - "
    "www.ombrelta.example/software\">\r\n";

struct Reference {
  std::string title;  // as read, before the entity table
  std::string head;
  std::string introduction;
};

// The index page's start for a given "index.txt": the head, with the title
// when there is one, from the model of the reading rules.
Reference reference(const std::string& file) {
  const IndexTextModel model = index_text_model(file);
  Reference r{model.title, "<html>\r\n<head>\r\n" + kMeta, model.introduction};
  // Without a title neither <title> nor <h2> is written. Both copies go through with_entities,
  // while Reference keeps the raw title.
  if (!r.title.empty()) r.head += "<title>" + with_entities(r.title) + "</title>\r\n";
  r.head += "</head>\r\n\r\n<body bgcolor=\"#ffffff\">\r\n";
  if (!r.title.empty()) r.head += "<h2>" + with_entities(r.title) + "</h2>\r\n";
  return r;
}

// Runs the phase on the fake with `file` as "index.txt"; the page's bytes.
std::string run_phase(FakePlatform& os, Pages& pages) {
  // pages.F2 is set to a new index.html first, and closed before its bytes are read back.
  pages.F2 = PageStream(os.create_page("index.html"));
  head_and_introduction(os, pages);
  pages.F2.close();
  return os.content("index.html");
}

// Texts that meet the reading rules at their edges: line ends, Ctrl-Z, the
// 255-byte title, block boundaries and every byte value.
std::vector<std::string> tricky_texts() {
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  // Byte 26, Ctrl-Z, is left out so this text checks every other byte value without the Ctrl-Z
  // cases coming into play.
  std::string all_but_ctrl_z = all_bytes;
  all_but_ctrl_z.erase(26, 1);
  // The title cases straddle the 255-byte limit: 254 bytes plus CRLF, 255 plus a second CR, 256
  // and 300 bytes.
  std::vector<std::string> texts = {
      "",
      "\n",
      "\r",
      "\r\n",
      "T",
      "T\n",
      "T\r\n",
      "\nintro",
      "\r\r\n\n",
      "T\r\nline one\r\nline two\r\n",
      "T\nlast line without line feed",
      "T\n \t\r\n  \n",
      "T\n\v",
      "T\n\f\n",
      "T\n  \n\tintro \n",
      "Ti\rtle\r\nx",
      "a\rb\rc",
      "Tom & J\xf8rn \x9b\n\xe6\xf8\xe5 & <b>bold</b> \"q\" 'a'\n",
      "ti\x1atle\nintro",
      "title\nin\x1atro\nmore",
      "title\n\x1a"
      "intro",
      "title\n  \x1a"
      "x",
      std::string(300, 'x') + "\nintro",
      std::string(255, 'y') + "\r\r\nintro",
      std::string(254, 'y') + "\r\nintro",
      std::string(256, 'y') + "z\nintro",
      all_but_ctrl_z + "\n" + all_but_ctrl_z,
      "T\n" + all_bytes + "after",
  };
  // Every special byte right before, at and after the end of the first block.
  for (char special : {'\n', '\r', '\x1a', '&', '\xf8', 'x'}) {
    for (std::size_t at : {kBlock - 1, kBlock, kBlock + 1}) {
      // Index kBlock - 1 is the last byte of the first block and kBlock the first of the second;
      // 'x' is a plain byte for comparison. The title variant also makes the first line far longer
      // than 255 bytes.
      std::string intro = "T\n" + std::string(kBlock + 10, 'i');
      intro[at] = special;
      texts.push_back(intro);
      std::string title(kBlock + 10, 't');
      title[at] = special;
      texts.push_back(title + "\nintro");
    }
  }
  // A long run of spaces, and one of line feeds ending in Ctrl-Z, both cross the end of the first
  // block.
  texts.push_back("T\n" + std::string(kBlock + 5, ' ') + "x");
  texts.push_back("T\n" + std::string(kBlock + 5, '\n') +
                  "\x1a"
                  "x");
  // A longer mixed text, the same every run.
  std::string mixed = "Mixed\n";
  std::uint32_t seed = 12345;
  const char pool[] = "ab \t\r\n&<\xe6\xf8\x9b\x91\x82";
  // 3 * kBlock is 196,608 bytes, so the text crosses two block boundaries.
  while (mixed.size() < 3 * kBlock) {
    // A fixed linear congruential step, so the text is the same on every run; bits 16 and up
    // choose the pool byte.
    seed = seed * 1103515245u + 12345u;
    // sizeof pool - 1 leaves out the terminating NUL, so the indexes 0 to 12 cover the 13 pool
    // bytes.
    mixed += pool[(seed >> 16) % (sizeof pool - 1)];
  }
  texts.push_back(mixed);
  texts.push_back(mixed + "\x1a" + mixed);
  return texts;
}

TEST(IndexHead, WritesWhatTheRulesSayForTrickyTexts) {
  for (const std::string& file : tricky_texts()) {
    const Reference expected = reference(file);
    FakePlatform os;
    os.add_text("index.txt", file);
    Pages pages;
    const std::string page = run_phase(os, pages);
    EXPECT_EQ(page, expected.head + expected.introduction)
        << "index.txt of " << file.size() << " bytes";
    // The title reader alone, on the same text, must give the model's raw title.
    TextInput in = chunked_input(file, 64 * 1024);
    NameText title;
    read_title(in, title);
    EXPECT_EQ(title.str(), expected.title);
    EXPECT_EQ(os.open_texts, 0) << "index.txt closed";
    EXPECT_EQ(os.console, "");
  }
}

TEST(IndexHead, ReadingIsTheSameWhateverTheReadSizes) {
  // Reads of a few bytes put block boundaries everywhere in short texts.
  for (const std::string& file : tricky_texts()) {
    if (file.size() > 2000) continue;
    const Reference expected = reference(file);
    for (std::size_t chunk : {1, 2, 3, 5}) {
      TextInput in = chunked_input(file, chunk);
      NameText title;
      read_title(in, title);
      EXPECT_EQ(title.str(), expected.title) << chunk;
      // write_introduction continues on the same input where read_title stopped, so together they
      // must match the model whatever the read size.
      EXPECT_EQ(render_page([&](PageStream& F2) { write_introduction(F2, in); }),
                expected.introduction)
          << "chunk " << chunk << " of " << file;
    }
  }
}

TEST(IndexHead, ExactPageStart) {
  FakePlatform os;
  os.add_text("index.txt", "Sommer & s\xf8\r\nFirst line\r\n\r\nThird\n");
  Pages pages;
  // Each line of the introduction gets "<br>", an empty line becomes a lone "<br>", and "<p>" ends
  // the introduction. The ampersand and the high byte of the title go through the entity table.
  EXPECT_EQ(run_phase(os, pages),
            "<html>\r\n"
            "<head>\r\n"
            "<meta name=\"GENERATOR\" content=\"Ombrelta ver 3.2 with slideshow - "
            "www.ombrelta.example/software\">\r\n"
            "<title>Sommer &amp; s&oslash;</title>\r\n"
            "</head>\r\n"
            "\r\n"
            "<body bgcolor=\"#ffffff\">\r\n"
            "<h2>Sommer &amp; s&oslash;</h2>\r\n"
            "First line<br>\r\n"
            "<br>\r\n"
            "Third<br>\r\n"
            "<p>\r\n");
}

TEST(IndexHead, WithoutIndexTextThePageHasNoTitleAndNoIntroduction) {
  FakePlatform missing;
  FakePlatform upper_case;
  // Only the exact lower-case name is found, so INDEX.TXT counts as missing.
  upper_case.add_text("INDEX.TXT", "Not this one\nintro");
  FakePlatform unopenable;
  unopenable.add_text("index.txt", "Refused\nintro").openable = false;
  FakePlatform folder;
  folder.add_dir("index.txt");
  // Missing, wrongly cased, unopenable or a folder: each gives the bare head, one console message
  // with a bell, no reads and no open text.
  for (FakePlatform* os : {&missing, &upper_case, &unopenable, &folder}) {
    Pages pages;
    EXPECT_EQ(run_phase(*os, pages),
              "<html>\r\n<head>\r\n" + kMeta + "</head>\r\n\r\n<body bgcolor=\"#ffffff\">\r\n");
    EXPECT_EQ(os->console, "File index.txt not found\a\n");
    EXPECT_EQ(os->ops_starting("read "), std::vector<std::string>{}) << "no title read";
    EXPECT_EQ(os->open_texts, 0);
    // The console input step happens exactly once even when there is no file.
    EXPECT_EQ(os->ops_starting("console input").size(), 1u);
  }
}

TEST(IndexHead, TheTextIsClosedAndTheConsoleInputBackAfterTheIntroduction) {
  FakePlatform os;
  os.add_text("index.txt", "T\nintro\n");
  Pages pages;
  run_phase(os, pages);
  EXPECT_EQ(os.open_texts, 0);
  EXPECT_EQ(os.ops.front(), "create index.html");
  EXPECT_EQ(os.ops[1], "open index.txt");
  const auto console_input = std::find(os.ops.begin(), os.ops.end(), "console input");
  ASSERT_NE(console_input, os.ops.end());
  EXPECT_EQ(std::find(console_input, os.ops.end(), "read index.txt"), os.ops.end())
      << "nothing read after the console input is back";
}

TEST(IndexHead, FailuresOfReadingAndOfTheConsoleInputAreFatal) {
  struct Case {
    const char* op;
    int number;
  };
  for (const Case& c : {Case{"read index.txt", 30}, Case{"console input", 6}}) {
    FakePlatform os;
    os.add_text("index.txt", "T\nintro\n");
    os.fail_on(c.op, c.number);
    Pages pages;
    pages.F2 = PageStream(os.create_page("index.html"));
    try {
      head_and_introduction(os, pages);
      // ADD_FAILURE rather than FAIL, so a missing throw in the first case does not skip the
      // second.
      ADD_FAILURE() << c.op << ": no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.number, c.number) << c.op;
    }
  }
}

}  // namespace
}  // namespace ombrelta
