// "index.txt" read into the title and written as the introduction, compared
// with the byte-by-byte model of the reading and writing rules.
#include <cstdint>
#include <string>

#include "fake/chunked_source.h"
#include "fake/index_text_model.h"
#include "fake/render_page.h"
#include "fuzz_check.h"
#include "pages/index_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ombrelta;
  FuzzBytes in(data, size);
  // The first byte picks how many bytes each read hands out, so that short
  // inputs meet the block boundaries of large files.
  const std::size_t chunk = 1 + in.byte() % 64;
  const std::string text = in.rest();
  const testing::IndexTextModel expected = testing::index_text_model(text);

  TextInput input = testing::chunked_input(text, chunk);
  NameText TITLE = "left over";
  read_title(input, TITLE);
  FUZZ_CHECK(TITLE.view() == expected.title, "title");
  const std::string page =
      testing::render_page([&](PageStream& F2) { write_introduction(F2, input); });
  FUZZ_CHECK(page == expected.introduction, "introduction");
  return 0;
}
