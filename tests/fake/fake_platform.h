#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace ombrelta::testing {

// One entry of the fake folder tree. Any attribute word and any size can be
// given, whatever the entry really is; `folder` decides whether it has a
// listing of its own.
struct FakeNode {
  std::string name;
  std::uint32_t attr = attr::kArchive;
  std::int64_t size = 0;  // also sizes no real test file would have
  FileTime time{2024, 3, 5, 7, 9, 0};
  std::string content;
  bool folder = false;
  bool openable = true;  // false: like a FIFO, a socket or a refused file
  // Which file this is: a page put in place of another is a new file with a
  // new number, a page kept keeps its number.
  std::uint64_t file_number = 0;
};

// An in-memory folder tree standing in for the operating system. It records
// every operation it is asked for, in order, and can make any of them fail
// with a given error number.
//
// Paths are absolute ("/pics/thumbs"); the working folder starts at /pics.
// Listings deliver "." and ".." first, then the entries in the order they
// were added, as a real system may.
class FakePlatform final : public Platform {
 public:
  // Entries live in deques: a reference to one stays valid while others are added.
  explicit FakePlatform(std::string working_folder = "/pics");

  // --- Building the tree (paths absolute or relative to the working folder).
  FakeNode& add_dir(const std::string& path, std::uint32_t attr_word = attr::kDirectory);
  FakeNode& add_file(const std::string& path, std::int64_t size,
                     std::uint32_t attr_word = attr::kArchive);
  FakeNode& add_text(const std::string& path, std::string content);
  // The entry at `path` (exact bytes), or null.
  FakeNode* find(const std::string& path);
  // The names of a folder's entries, in order.
  std::vector<std::string> names(const std::string& folder);
  bool exists(const std::string& path) { return find(path) != nullptr; }
  std::string content(const std::string& path);

  // --- Faults. An operation that fails: listings and lookups find nothing,
  // opening a text finds it unopenable, everything else throws FileError.
  // Fails the k-th operation (1-based, counting every recorded one).
  void fail_at(int k, int number);
  // Fails every operation whose record starts with `prefix` (for instance
  // "rename " or "write zdia0002.html").
  void fail_on(const std::string& prefix, int number);
  // Runs out of memory at the k-th operation: it throws std::bad_alloc.
  void run_out_of_memory_at(int k) { out_of_memory_at_ = k; }

  // --- What happened.
  std::vector<std::string> ops;  // "list sub/", "lookup sub/a.jpg", "lock", "create index.html" ...
  std::string console;           // every console line, each ended by "\n"
  std::string errors;            // every line of the error stream, each ended by "\n"
  std::string console_input;     // what the wait for Enter reads
  int waits = 0;
  int open_texts = 0;       // texts opened and not yet closed
  int most_open_texts = 0;  // the most ever open at once
  LocalTime clock{2026, 12, 11, 9, 5};
  // When set, listings tell which entries cannot be plain folders (attribute
  // word other than 0x10), as a system listing may; otherwise they never do.
  bool listing_tells_kinds = false;
  std::string working_folder() const { return cwd_; }
  // The records starting with `prefix`.
  std::vector<std::string> ops_starting(const std::string& prefix) const;

  // --- Platform.
  Listing list(std::string_view folder) override;
  std::optional<Entry> describe(std::string_view folder, std::string_view name) override;
  std::optional<Entry> lookup(std::string_view path) override;
  void rename(std::string_view from, std::string_view to) override;
  void change_dir(std::string_view path) override;
  std::string full_path() override;
  bool at_root() override;
  std::unique_ptr<ByteSource> open_text(std::string_view path) override;
  void lock_folder() override;
  // A page takes its place, as a file of the working folder, at its close
  // ("close NAME"), with the clock's time and a new file number; replacing
  // a file, it is synced first ("sync NAME"). A page closed whole whose
  // bytes a plain, openable file of its name holds keeps that file: it is
  // read ("compare NAME") and its time set ("keep NAME"); if either fails,
  // the page replaces it.
  std::unique_ptr<PageSink> create_page(std::string_view name) override;
  // The same here: recorded as "create NAME" too.
  std::unique_ptr<PageSink> create_steady_page(std::string_view name) override;
  void console_line(std::string_view text) override;
  void open_console_input() override;
  void wait_for_enter() override;
  void error_line(std::string_view text) override;
  LocalTime now() override;

  // Records an operation; returns the error number when it is to fail, else 0.
  int record(std::string op);
  // A number no file of the tree has had yet.
  std::uint64_t new_file_number() { return ++file_numbers_; }

 private:
  std::string absolute(std::string_view path) const;
  std::deque<FakeNode>* folder_entries(const std::string& folder);
  FakeNode& add(const std::string& path, FakeNode node);
  static Entry entry_of(const FakeNode& node);

  std::string cwd_;
  std::map<std::string, std::deque<FakeNode>> folders_;
  std::uint64_t file_numbers_ = 0;
  int fail_at_ = 0;
  int out_of_memory_at_ = 0;
  int fail_at_number_ = 0;
  std::vector<std::pair<std::string, int>> fail_prefixes_;
};

}  // namespace ombrelta::testing
