/*
 * An in-memory file system stands behind the platform interface for tests. folders_ maps each
 * absolute folder path to the deque of its entries, and paths are resolved against a working
 * folder. Every operation passes through record, which appends it to ops and can hand back an
 * error number, or throw bad_alloc, at a chosen step or for a chosen prefix. Texts are read
 * through FakeSource, which counts how many are open, and pages are written through FakeSink,
 * which keeps the bytes aside until close puts them into a node. Tests set faults before a run,
 * then inspect ops, console, errors and node contents.
 */
#include "fake/fake_platform.h"

#include <algorithm>
#include <new>

#include "platform/file_error.h"

namespace ombrelta::testing {

namespace {

// Splits at the last slash, and a path directly under the root keeps "/" as its folder: "/a" gives
// {"/", "a"}, while "/w/a.jpg" gives {"/w", "a.jpg"}.
std::pair<std::string, std::string> split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// Joins a folder and a name without doubling the root's slash: ("/", "a") gives "/a".
std::string child(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

class FakeSource final : public ByteSource {
 public:
  FakeSource(FakePlatform& os, std::string path, std::string content)
      : os_(os), path_(std::move(path)), content_(std::move(content)) {
    // Keeps the highest number of texts open at once, which tests can compare against a limit.
    os_.most_open_texts = std::max(os_.most_open_texts, ++os_.open_texts);
  }
  ~FakeSource() override { --os_.open_texts; }
  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t n) override {
    if (int e = os_.record("read " + path_)) fail(e, path_);
    if (offset >= content_.size()) return 0;
    const std::size_t got = std::min<std::size_t>(n, content_.size() - offset);
    std::copy_n(content_.data() + offset, got, buffer);
    return got;
  }

 private:
  FakePlatform& os_;
  std::string path_;
  std::string content_;
};

// Seconds are always 0 in a page's time.
FileTime file_time(const LocalTime& t) { return {t.year, t.month, t.day, t.hour, t.minute, 0}; }

// A page held aside until its close, which puts it in place of the file of
// its name (or adds one); dropped before, it leaves nothing.
class FakeSink final : public PageSink {
 public:
  FakeSink(FakePlatform& os, std::string name) : os_(os), name_(std::move(name)) {}
  void write(std::string_view block) override {
    if (int e = os_.record("write " + name_)) fail(e, name_);
    content_ += block;
  }
  // Only a page that replaces an existing file is synced, and that happens before its close. The
  // node is made or filled only after both records succeed, so a failing sync or close leaves the
  // old file untouched.
  void close() override {
    FakeNode* node = os_.find(name_);
    if (node) {
      if (int e = os_.record("sync " + name_)) fail(e, name_);
    }
    if (int e = os_.record("close " + name_)) fail(e, name_);
    if (!node) node = &os_.add_file(name_, 0);
    node->content = std::move(content_);
    node->size = static_cast<std::int64_t>(node->content.size());
    node->time = file_time(os_.clock);
    // A new file number marks the page as a new file, even where a node of that name was reused.
    node->file_number = os_.new_file_number();
  }
  // A plain, openable file of the same size and the same bytes is kept: only its time changes, and
  // it keeps its file number. "compare" is recorded only when the sizes match. If the compare or
  // keep record returns an error, the page is written whole instead.
  void close_whole(std::string_view page) override {
    FakeNode* node = os_.find(name_);
    if (node && !node->folder && node->openable &&
        node->size == static_cast<std::int64_t>(page.size()) &&
        os_.record("compare " + name_) == 0 && node->content == page &&
        os_.record("keep " + name_) == 0) {
      node->time = file_time(os_.clock);
      return;
    }
    // An empty page writes nothing, yet close still makes the file.
    if (!page.empty()) write(page);
    close();
  }

 private:
  FakePlatform& os_;
  std::string name_;
  std::string content_;
};

}  // namespace

// Makes the root's entry list, then each folder along the working path: "/w/site" adds "/w" and
// then "/w/site".
FakePlatform::FakePlatform(std::string working_folder) : cwd_(std::move(working_folder)) {
  folders_["/"];
  for (std::size_t i = 1; i <= cwd_.size(); ++i) {
    if (i == cwd_.size() || cwd_[i] == '/') {
      const std::string folder = cwd_.substr(0, i);
      if (!find(folder)) add_dir(folder);
    }
  }
}

// Backslashes become slashes, a relative path is joined to the working folder, empty and "." parts
// drop out, and ".." removes one part but never climbs past the root. With cwd "/w", "a\..\b"
// gives "/w/b".
std::string FakePlatform::absolute(std::string_view path) const {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::vector<std::string> parts;
  std::string full = p.starts_with('/') ? p : cwd_ + "/" + p;
  std::size_t start = 0;
  while (start <= full.size()) {
    std::size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::deque<FakeNode>* FakePlatform::folder_entries(const std::string& folder) {
  auto it = folders_.find(folder);
  return it == folders_.end() ? nullptr : &it->second;
}

// The parent's entry list is made by operator[] if it is missing, without a node for the parent. A
// folder node also gets its own empty list. The returned reference stays valid while more nodes
// are pushed, because push_back on a deque keeps references to existing elements.
FakeNode& FakePlatform::add(const std::string& path, FakeNode node) {
  const auto [folder, name] = split(absolute(path));
  node.name = name;
  node.file_number = new_file_number();
  auto& entries = folders_[folder];
  entries.push_back(std::move(node));
  if (entries.back().folder) folders_[child(folder, name)];
  return entries.back();
}

FakeNode& FakePlatform::add_dir(const std::string& path, std::uint32_t attr_word) {
  FakeNode node;
  node.attr = attr_word;
  node.folder = true;
  return add(path, std::move(node));
}

FakeNode& FakePlatform::add_file(const std::string& path, std::int64_t size,
                                 std::uint32_t attr_word) {
  FakeNode node;
  node.attr = attr_word;
  node.size = size;
  return add(path, std::move(node));
}

FakeNode& FakePlatform::add_text(const std::string& path, std::string content) {
  FakeNode node;
  node.size = static_cast<std::int64_t>(content.size());
  node.content = std::move(content);
  return add(path, std::move(node));
}

// The root has no node, so it yields nullptr. Names match exactly in case, and the first match
// wins.
FakeNode* FakePlatform::find(const std::string& path) {
  const std::string abs = absolute(path);
  if (abs == "/") return nullptr;
  // Named parts, not a structured binding: clang 14 cannot capture those.
  const auto parts = split(abs);
  const std::string& name = parts.second;
  auto* entries = folder_entries(parts.first);
  if (!entries) return nullptr;
  auto it = std::find_if(entries->begin(), entries->end(),
                         [&](const FakeNode& n) { return n.name == name; });
  return it == entries->end() ? nullptr : &*it;
}

std::vector<std::string> FakePlatform::names(const std::string& folder) {
  std::vector<std::string> out;
  if (auto* entries = folder_entries(absolute(folder))) {
    for (const FakeNode& n : *entries) out.push_back(n.name);
  }
  return out;
}

std::string FakePlatform::content(const std::string& path) {
  const FakeNode* node = find(path);
  return node ? node->content : std::string();
}

void FakePlatform::fail_at(int k, int number) {
  fail_at_ = k;
  fail_at_number_ = number;
}

void FakePlatform::fail_on(const std::string& prefix, int number) {
  fail_prefixes_.emplace_back(prefix, number);
}

// The op is counted before the checks, so fail_at(3, e) makes the third recorded op return e.
// Running out of memory is checked first, then the numbered step, then the prefixes in the order
// they were added.
int FakePlatform::record(std::string op) {
  ops.push_back(std::move(op));
  if (static_cast<int>(ops.size()) == out_of_memory_at_) throw std::bad_alloc();
  if (static_cast<int>(ops.size()) == fail_at_) return fail_at_number_;
  for (const auto& [prefix, number] : fail_prefixes_) {
    if (ops.back().starts_with(prefix)) return number;
  }
  return 0;
}

std::vector<std::string> FakePlatform::ops_starting(const std::string& prefix) const {
  std::vector<std::string> out;
  std::copy_if(ops.begin(), ops.end(), std::back_inserter(out),
               [&](const std::string& op) { return op.starts_with(prefix); });
  return out;
}

// The size is cut to 32 bits and read as signed: a node of 0xC0000000 bytes gets a negative size,
// while true_size keeps the whole value.
Entry FakePlatform::entry_of(const FakeNode& node) {
  Entry e;
  e.name = NameText(node.name);
  e.attr = node.attr;
  e.true_size = static_cast<std::uint64_t>(node.size);
  e.size = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.true_size));
  e.time = node.time;
  return e;
}

Listing FakePlatform::list(std::string_view folder) {
  Listing out;
  // A failing record gives an empty listing rather than an error.
  if (record("list " + std::string(folder))) return out;
  auto* entries = folder_entries(absolute(folder));
  if (!entries) return out;
  out.add(".");
  out.add("..");
  for (const FakeNode& n : *entries) {
    // When listing_tells_kinds is set, only entries whose attr equals attr::kDirectory get the
    // flag. Otherwise every name gets it.
    out.add(n.name, !listing_tells_kinds || n.attr == attr::kDirectory);
  }
  return out;
}

std::optional<Entry> FakePlatform::describe(std::string_view folder, std::string_view name) {
  // Folder and name are joined as they are, so the folder must end in a separator.
  const std::string path = std::string(folder).append(name);
  if (record("describe " + path)) return std::nullopt;
  if (name == "." || name == "..") {
    Entry e;
    e.name = name;
    e.attr = attr::kDirectory;
    return e;
  }
  const FakeNode* node = find(path);
  if (!node) return std::nullopt;
  return entry_of(*node);
}

// An exact name wins wherever it stands in the list; otherwise the first ASCII case-insensitive
// match is taken. With "A.JPG" and "a.jpg" present, "a.jpg" finds itself, and "A.jpg" finds
// "A.JPG".
std::optional<Entry> FakePlatform::lookup(std::string_view path) {
  if (record("lookup " + std::string(path))) return std::nullopt;
  const auto [folder, name] = split(absolute(path));
  auto* entries = folder_entries(folder);
  if (!entries || name.empty()) return std::nullopt;
  const std::string folded = ascii_lower(name);
  const FakeNode* match = nullptr;
  for (const FakeNode& n : *entries) {
    if (n.name == name) return entry_of(n);
    if (!match && ascii_lower(n.name) == folded) match = &n;
  }
  if (!match) return std::nullopt;
  return entry_of(*match);
}

// The node stays in the folder of from, and the folder part of to is not used. A name already held
// under any letter case by another node fails with access denied. A renamed folder carries its
// entry list to the new key.
void FakePlatform::rename(std::string_view from, std::string_view to) {
  if (int e = record("rename " + std::string(from) + " -> " + std::string(to))) fail(e, from);
  const auto [folder, from_name] = split(absolute(from));
  const std::string to_name = split(absolute(to)).second;
  auto* entries = folder_entries(folder);
  FakeNode* source = find(std::string(from));
  if (!entries || !source) fail(error::kFileNotFound, from);
  for (const FakeNode& n : *entries) {
    if (&n != source && ascii_lower(n.name) == ascii_lower(to_name)) fail(error::kAccessDenied, to);
  }
  if (source->folder) {
    auto node = folders_.extract(child(folder, source->name));
    node.key() = child(folder, to_name);
    folders_.insert(std::move(node));
  }
  source->name = to_name;
}

void FakePlatform::change_dir(std::string_view path) {
  if (int e = record("chdir " + std::string(path))) fail(e, path);
  const std::string abs = absolute(path);
  // The root has no node of its own, so it is accepted by its path alone.
  if (abs != "/" && !folder_entries(abs)) fail(error::kPathNotFound, path);
  cwd_ = abs;
}

std::string FakePlatform::full_path() {
  if (int e = record("full path")) fail(e, "working folder");
  return cwd_;
}

// Asks for the full path, as the system layers do, so it shows in `ops`.
bool FakePlatform::at_root() { return full_path() == "/"; }

std::unique_ptr<ByteSource> FakePlatform::open_text(std::string_view path) {
  if (record("open " + std::string(path))) return nullptr;
  // Letter case matters when opening, as on Linux.
  const FakeNode* node = find(std::string(path));
  if (!node || node->folder || !node->openable) return nullptr;
  // The node's content is copied into the source, so later changes to the node do not show in a
  // text already open.
  return std::make_unique<FakeSource>(*this, std::string(path), node->content);
}

void FakePlatform::lock_folder() {
  if (int e = record("lock")) fail(e, ".");
}

// An existing folder or read-only file cannot be replaced. Nothing on the fake disk changes until
// the sink's close.
std::unique_ptr<PageSink> FakePlatform::create_page(std::string_view name) {
  if (int e = record("create " + std::string(name))) fail(e, name);
  const FakeNode* node = find(std::string(name));
  if (node && (node->folder || (node->attr & attr::kReadOnly) != 0))
    fail(error::kAccessDenied, name);
  return std::make_unique<FakeSink>(*this, std::string(name));
}

// Keeping an unchanged page is handled by the sink's close_whole, so both creators share
// create_page.
std::unique_ptr<PageSink> FakePlatform::create_steady_page(std::string_view name) {
  return create_page(name);
}

void FakePlatform::console_line(std::string_view text) {
  if (int e = record("console")) fail(e, "standard output");
  console += text;
  console += '\n';
}

void FakePlatform::open_console_input() {
  if (int e = record("console input")) fail(e, "standard input");
}

void FakePlatform::wait_for_enter() {
  // The result is ignored, so this step never fails, though it can still throw at
  // out_of_memory_at_.
  record("wait");
  ++waits;
}

void FakePlatform::error_line(std::string_view text) {
  if (int e = record("error line")) fail(e, "standard error");
  errors += text;
  errors += '\n';
}

LocalTime FakePlatform::now() {
  // Recorded like every call, and returns the clock the test set.
  record("clock");
  return clock;
}

}  // namespace ombrelta::testing
