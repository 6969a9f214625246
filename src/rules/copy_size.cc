// Copy sizes: the --copy option's text, and the dimensions of a copy.
#include "rules/copy_size.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "rules/picture_names.h"

namespace ombrelta::copymaker {

namespace {

// Larger copies than this are surely a typing error.
constexpr int kMaxSide = 100000;

// A whole number 1 to kMaxSide written with digits only.
std::optional<int> side(std::string_view text) {
  // An empty text is refused, and so is one longer than six characters, since no allowed side
  // needs more.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars parses a leading '-', so "-5" would read as a value; both signs are refused here.
  if (text[0] == '+' || text[0] == '-' || value < 1 || value > kMaxSide) return std::nullopt;
  return value;
}

std::optional<CopySize> size_of(std::string_view text) {
  CopySize size;
  // A leading 'h' or 'w' names a single side. For example, "h160" gives kHeight with height 160,
  // and width stays 0.
  if (text.starts_with('h') || text.starts_with('w')) {
    const auto n = side(text.substr(1));
    if (!n) return std::nullopt;
    size.rule = text[0] == 'h' ? CopySize::Rule::kHeight : CopySize::Rule::kWidth;
    (text[0] == 'h' ? size.height : size.width) = *n;
    return size;
  }
  // The first 'x' splits the text. "1600x1200" gives 1600 by 1200, while "16x0x12" fails on its
  // second side, because from_chars stops at the second 'x'.
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = side(text.substr(0, x)), h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  size.rule = CopySize::Rule::kBox;
  size.width = *w;
  size.height = *h;
  return size;
}

// Why `folder` cannot hold copies the index program finds, or nothing.
std::optional<std::string> folder_problem(std::string_view folder) {
  if (folder.empty()) return "no folder name";
  if (folder.find('/') != std::string_view::npos)
    return "a copy folder is a direct subfolder: no \"/\"";
  if (folder.starts_with('.'))
    return "the index program passes over folders whose name starts with \".\"";
  if (folder.size() > 255) return "a folder name has at most 255 bytes";
  if (is_picture_name(folder))
    return "the index program would show a folder of that name as a picture";
  return std::nullopt;
}

// a * b / c rounded to the nearest whole number, at least 1.
int scaled(int a, int b, int c) {
  // The product is taken in 64 bits, because 100000 times a large picture side can pass int.
  // Adding c to 2n before dividing by 2c rounds half up. For example, 3000 * 160 / 2000 gives 240,
  // and 1 * 160 / 1000 = 0.16 gives 0, which is raised to 1.
  const std::int64_t n = static_cast<std::int64_t>(a) * b;
  return static_cast<int>(
      std::max<std::int64_t>(1, (2 * n + c) / (2 * static_cast<std::int64_t>(c))));
}

}  // namespace

ParsedCopySize parse_copy_size(std::string_view option) {
  // The last '=' splits the option, so a folder name may hold '=' but a size cannot. The folder is
  // checked before the size.
  const std::size_t equals = option.rfind('=');
  if (equals == std::string_view::npos) return {std::nullopt, "expected FOLDER=SIZE"};
  const std::string_view folder = option.substr(0, equals);
  if (auto problem = folder_problem(folder)) return {std::nullopt, *problem};
  auto size = size_of(option.substr(equals + 1));
  if (!size) return {std::nullopt, "SIZE is h160, w300 or 1600x1200 (1 to 100000 pixels)"};
  size->folder = std::string(folder);
  return {size, ""};
}

std::string size_text(const CopySize& size) {
  switch (size.rule) {
    case CopySize::Rule::kHeight: return "h" + std::to_string(size.height);
    case CopySize::Rule::kWidth: return "w" + std::to_string(size.width);
    case CopySize::Rule::kBox: break;
  }
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

bool fits(const CopySize& size, Dimensions picture) {
  // A rule for one side ignores the other side: with h160, a picture 5000 wide fits if it is at
  // most 160 high.
  const bool width_fits = picture.width <= size.width;
  const bool height_fits = picture.height <= size.height;
  switch (size.rule) {
    case CopySize::Rule::kHeight: return height_fits;
    case CopySize::Rule::kWidth: return width_fits;
    case CopySize::Rule::kBox: break;
  }
  return width_fits && height_fits;
}

Dimensions copy_dimensions(const CopySize& size, Dimensions picture) {
  const int w = picture.width, h = picture.height;
  bool height_binds = size.rule == CopySize::Rule::kHeight;
  if (size.rule == CopySize::Rule::kBox) {
    // The side with the smaller ratio copy / picture binds: W / w against H / h.
    height_binds =
        static_cast<std::int64_t>(w) * size.height <= static_cast<std::int64_t>(h) * size.width;
  }
  // Comparing w * H with h * W avoids division. For a 1600x1200 box and a 4000x2000 picture, 4000
  // * 1200 exceeds 2000 * 1600, so the width binds and the copy is 1600x800. A tie goes to the
  // height.
  if (height_binds) return {scaled(w, size.height, h), size.height};
  return {size.width, scaled(h, size.width, w)};
}

}  // namespace ombrelta::copymaker
