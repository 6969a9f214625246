// A whole run on a fake folder tree decoded from the input: names, attribute
// words, sizes, contents, an argument (some longer than 255 bytes) and
// injected faults. Whatever happens, no file is lost or doubled, no failure
// is reported as success, the console shows no control of a name, and
// nothing happens after a fatal error but its report (on the error stream
// when the console failed for it).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fake/file_census.h"
#include "fuzz_check.h"
#include "run/driver.h"

namespace {

using namespace ombrelta;
using testing::FakeNode;
using testing::FakePlatform;

// clang-format off
constexpr std::array<const char*, 28> kNameParts = {
    "a",      "b",     "A",    "m_",   "M_",        ".jpg",       ".JPG",          ".jpeg",         ".gif",  ".htm",
    ".html",  ".HTM",  ".txt", ".doc", ".pas",      ".pp",        ".mp3",          ".xls",          ".exe",  ".wmv",
    "index.txt", "index.html", "*", "?", "zdia0001.html", "zdia0002.html", "sub", "\""};
constexpr std::array<const char*, 10> kTextParts = {"<title>", "</title>", "name", " = '", "';", "\r\n", "\n", "\r",
                                                    "\x1a", "&\xe6\x91"};
constexpr std::array<std::uint32_t, 10> kFileAttrs = {0x20, 0x21, 0x22, 0x24, 0x00, 0x04, 0x400, 0x420, 0x10, 0x30};
constexpr std::array<std::uint32_t, 6> kDirAttrs = {0x10, 0x11, 0x12, 0x410, 0x30, 0x14};
constexpr std::array<int, 10> kNumbers = {2, 3, 5, 6, 19, 29, 30, 31, 109, 112};
constexpr std::array<const char*, 12> kPrefixes = {"rename ", "write zdia", "read ", "list ", "open ", "lookup ",
                                                   "console", "create zdia", "close index.html", "describe ",
                                                   "full path", "write index.html"};
// clang-format on

// The first argument; two are longer than a name text: a folder part of 300
// bytes (refused, error 206) and a "?" past byte 255 (help).
std::string decode_argument(FuzzBytes& in) {
  static const std::string kLong(300, 's');
  static const std::array<std::string, 8> kArguments = {
      "", "", kLong + "\\x.jpg", kLong + "\\?", "-?", "sub\\", "\\x.jpg", "gone\\"};
  return kArguments[in.byte() % kArguments.size()];
}

std::string decode_name(FuzzBytes& in) {
  std::string name;
  for (int parts = 1 + in.byte() % 4; parts > 0; --parts) {
    const unsigned char t = in.byte();
    if (t < kNameParts.size()) {
      name += kNameParts[t];
    } else if (t == 255) {
      name += std::string(250, 'x');
    } else {
      char c = static_cast<char>(in.byte());
      // The fake takes "/" and "\" as separators; no system name holds a NUL.
      if (c == '/' || c == '\\' || c == '\0') c = '_';
      name += c;
    }
  }
  return name.substr(0, 255);
}

std::string decode_text(FuzzBytes& in) {
  std::string text;
  for (int parts = in.byte() % 8; parts > 0; --parts) {
    const unsigned char t = in.byte();
    text += t < kTextParts.size() ? std::string(kTextParts[t]) : in.bytes(t % 32);
  }
  return text;
}

std::int64_t decode_size(FuzzBytes& in) {
  const unsigned char s = in.byte();
  if (s < 200) return s;
  std::uint64_t v = 0;
  for (int i = 0; i < 5; ++i) v = (v << 8) | in.byte();
  return static_cast<std::int64_t>(v);
}

// The tree: files and folders in the working folder /pics, files in its
// subdirectories and in the parent folder.
void decode_tree(FuzzBytes& in, FakePlatform& os) {
  std::vector<std::string> dirs;
  for (int count = 0; !in.empty() && count < 60; ++count) {
    const unsigned char kind = in.byte() % 5;
    const std::string name = decode_name(in);
    if (name.empty() || name == "." || name == "..") continue;
    std::string folder = "/pics";
    if (kind == 2 && !dirs.empty()) folder = dirs[in.byte() % dirs.size()];
    if (kind == 3) folder = "";
    const std::string path = folder + "/" + name;
    if (os.exists(path)) continue;
    const unsigned char look = in.byte();
    if (kind == 1) {
      os.add_dir(path, kDirAttrs[(look & 0x3f) % kDirAttrs.size()]);
      dirs.push_back(path);
      continue;
    }
    FakeNode& node = os.add_text(path, decode_text(in));
    node.attr = kFileAttrs[(look & 0x3f) % kFileAttrs.size()];
    if (look & 0x80) node.size = decode_size(in);
    node.openable = (look & 0x40) == 0;
  }
}

struct Faults {
  int at = 0, at_number = 0;
  std::string prefix;
  int prefix_number = 0;
  int out_of_memory_at = 0;
  // True when operation `i` (0-based) of the log ran out of memory.
  bool out_of_memory(std::size_t i) const { return static_cast<int>(i) + 1 == out_of_memory_at; }
  // The error number when operation `i` of the log was failed.
  int number_for(std::size_t i, const std::string& op) const {
    if (out_of_memory(i)) return 8;
    if (static_cast<int>(i) + 1 == at) return at_number;
    if (!prefix.empty() && op.starts_with(prefix)) return prefix_number;
    return 0;
  }
};

Faults decode_faults(FuzzBytes& in, FakePlatform& os) {
  Faults f;
  const unsigned char which = in.byte();
  if (which & 1) {
    f.at = 1 + in.byte() + 256 * (in.byte() % 2);
    f.at_number = kNumbers[in.byte() % kNumbers.size()];
    os.fail_at(f.at, f.at_number);
  }
  if (which & 2) {
    f.prefix = kPrefixes[in.byte() % kPrefixes.size()];
    f.prefix_number = kNumbers[in.byte() % kNumbers.size()];
    os.fail_on(f.prefix, f.prefix_number);
  }
  if (which & 4) {
    f.out_of_memory_at = 1 + in.byte() + 256 * (in.byte() % 2);
    os.run_out_of_memory_at(f.out_of_memory_at);
  }
  return f;
}

// No control byte but the line ends and bells, and no C1 control in UTF-8.
bool console_is_clean(const std::string& console) {
  for (std::size_t i = 0; i < console.size(); ++i) {
    const auto b = static_cast<unsigned char>(console[i]);
    if ((b < 32 && b != '\n' && b != '\a') || b == 127) return false;
    const auto next = i + 1 < console.size() ? static_cast<unsigned char>(console[i + 1]) : 0;
    if (b == 0xC2 && next >= 0x80 && next <= 0x9F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in(data, size);
  const std::string argument = decode_argument(in);
  FakePlatform os;
  os.add_dir("/pics/sub");
  const Faults faults = decode_faults(in, os);
  decode_tree(in, os);
  os.console_input = "\n";

  const testing::Census before = testing::census(os);
  const int status = run(os, argument);

  const testing::Census after = testing::census(os);
  const std::string lost = testing::lost_or_doubled(before, after, os.working_folder());
  FUZZ_CHECK(lost.empty(), lost);
  // A run that did not complete leaves the index page as it was, unless the
  // page was put in place (closed) before the end.
  if (status != 0) {
    bool placed = false;
    for (std::size_t i = 0; i < os.ops.size(); ++i) {
      if (os.ops[i] == "close index.html" && faults.number_for(i, os.ops[i]) == 0) placed = true;
    }
    const std::string index = os.working_folder() + "/index.html";
    const auto old_page = before.find(index), new_page = after.find(index);
    const bool unchanged = old_page == before.end()
                               ? new_page == after.end()
                               : new_page != after.end() && new_page->second == old_page->second;
    FUZZ_CHECK(placed || unchanged, "a failed run changed the index page");
  }
  FUZZ_CHECK(console_is_clean(os.console), "control byte on the console");

  // The first failed operation that the program must not pass over: any
  // that ran out of memory, and the hard ones among the others.
  for (std::size_t i = 0; i < os.ops.size(); ++i) {
    const std::string& op = os.ops[i];
    const int number = faults.number_for(i, op);
    const bool memory = faults.out_of_memory(i);
    if (number == 0 || (!memory && testing::fails_softly(op))) continue;
    // The report of an earlier failure (a missing folder, a taken name) may
    // be what failed, then went to the error stream: the run had ended.
    const bool then_error_stream = i + 2 == os.ops.size() && os.ops.back() == "error line";
    if (op == "console" && (i + 1 == os.ops.size() || then_error_stream)) break;
    int expected = number;
    if (!memory && (op == "lock" || op == "create index.html")) {
      expected = 1;
      // "Unable to create" is a console line like any other: when it fails,
      // or runs out of memory, the run ends by that failure's own rule.
      if (i + 1 < os.ops.size() && os.ops[i + 1] == "console") {
        if (faults.out_of_memory(i + 1)) {
          expected = 8;
        } else if (const int next = faults.number_for(i + 1, os.ops[i + 1]); next != 0) {
          expected = next;
        }
      }
    }
    FUZZ_CHECK(status == expected, "the failure of " + op + " ends the run with its number");
    // The report: a console line, perhaps the report of its own failure,
    // and the error stream when the console failed.
    bool report_only = i + 1 < os.ops.size() && os.ops.size() <= i + 4;
    for (std::size_t j = i + 1; j < os.ops.size(); ++j)
      report_only = report_only && (os.ops[j] == "console" || os.ops[j] == "error line");
    FUZZ_CHECK(report_only, "nothing after " + op + " but the report");
    break;
  }
  if (status == 0) {
    FUZZ_CHECK(os.console.find("Runtime error") == std::string::npos,
               "a reported error with status 0");
    FUZZ_CHECK(os.content(os.working_folder() + "/index.html").ends_with("</i></body></html>\r\n"),
               "status 0 with an incomplete index page");
  } else if (status == 1) {
    FUZZ_CHECK(argument.find('?') != std::string::npos ||
                   os.console.ends_with("Unable to create index.html\a\n"),
               "status 1 without help or message");
  } else if (faults.number_for(os.ops.size() - 1, os.ops.back()) == 0) {
    // The report: the last console line, or the last line of the error
    // stream when the console failed for it.
    const std::string report = "Runtime error " + std::to_string(status) + " (";
    const auto ends_with_report = [&](const std::string& text) {
      const std::size_t line = text.rfind(report);
      return line != std::string::npos && text.find('\n', line) + 1 == text.size();
    };
    FUZZ_CHECK(
        os.ops.back() == "error line" ? ends_with_report(os.errors) : ends_with_report(os.console),
        "the report is the last line");
  }
  return 0;
}
