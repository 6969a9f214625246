// The fact files of copy folders: what earlier runs read of pictures and made files.
#include "copymaker/fact_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdint>

#include "companion/files.h"
#include "platform/full_io_posix.h"

namespace ombrelta::copymaker {

namespace {

// Fact files stay far below this; a larger file is not ours.
constexpr std::size_t kMaxFactFile = 64 << 20;

// Version 2 remembers the frames of a picture too: a file of version 1 is
// not read, and its headers are read again once.
constexpr std::string_view kFirstLine = "ombrelta-copies header facts 2";

// Names may hold any byte but "/" and NUL: a backslash and a line end are
// written as \\ and \n, so each fact stays on one line.
std::string escaped(std::string_view name) {
  // A tab is escaped as well, because a tab separates a name from its source or reason on a line.
  // A backslash, tab or newline each becomes a backslash followed by a backslash, t or n.
  std::string text;
  for (const char c : name) {
    if (c == '\\') {
      text += "\\\\";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\n') {
      text += "\\n";
    } else {
      text += c;
    }
  }
  return text;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    // A trailing lone backslash, or a backslash followed by anything but a backslash, n or t,
    // invalidates the whole text. An empty result is refused too, so an empty name never reaches
    // the maps.
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') {
      name += '\\';
    } else if (text[i] == 'n') {
      name += '\n';
    } else if (text[i] == 't') {
      name += '\t';
    } else {
      return std::nullopt;
    }
  }
  if (name.empty()) return std::nullopt;
  return name;
}

// Reads the next space-ended number of `line` into `value`.
template <class T>
bool number(std::string_view& line, T& value) {
  // The number must fill exactly the text before the first space. "12 rest" gives 12 and leaves
  // "rest". "12x rest", or a line with no space at all, fails and leaves line as it was.
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(line.data(), line.data() + space, value);
  if (error != std::errc() || end != line.data() + space) return false;
  line.remove_prefix(space + 1);
  return true;
}

// name_of indexes this array by the numeric value of PictureFormat, so the order here must follow
// that enum's order. Formats are written as these words, not as numbers.
constexpr std::string_view kFormatNames[] = {"jpeg", "gif", "heif", "webp", "png", "tiff"};

std::string_view name_of(PictureFormat format) {
  return kFormatNames[static_cast<std::size_t>(format)];
}

std::optional<PictureFormat> format_named(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kFormatNames); ++i) {
    if (kFormatNames[i] == name) return static_cast<PictureFormat>(i);
  }
  return std::nullopt;
}

// One header line: kind 'p' for a source picture, 'c' for a copy in a copy folder.
struct Line {
  char kind = 0;
  std::string name;
  FileStamp stamp;
  HeaderFacts facts;
};

// The "NAME\tSOURCE" that ends the line of a file made from another (and
// the "NAME\tWHY" of a video passed over).
std::optional<std::pair<std::string, std::string>> name_and_source(std::string_view rest) {
  // The line is split at the first tab, which cannot occur in an escaped name. Both halves must
  // unescape to non-empty text.
  const std::size_t tab = rest.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  auto name = unescaped(rest.substr(0, tab));
  auto source = unescaped(rest.substr(tab + 1));
  if (!name || !source) return std::nullopt;
  return std::pair{std::move(*name), std::move(*source)};
}

// The settings a rendition was made with: "QUALITY KEEP_METADATA".
bool parse_how(std::string_view& line, RenditionHow& how) {
  int keep = 0;
  // Both numbers must end in a space, since the name follows. Any non-zero keep value reads as
  // true.
  if (!number(line, how.quality) || !number(line, keep)) return false;
  how.keep_metadata = keep != 0;
  return true;
}

std::string how_text(const RenditionHow& how) {
  return std::to_string(how.quality) + (how.keep_metadata ? " 1" : " 0");
}

// The settings a web copy was made with: "QUALITY BOX_WIDTH BOX_HEIGHT
// KEEP_METADATA".
bool parse_how(std::string_view& line, WebCopyHow& how) {
  int keep = 0;
  if (!number(line, how.quality) || !number(line, how.box_width) || !number(line, how.box_height) ||
      !number(line, keep)) {
    return false;
  }
  how.keep_metadata = keep != 0;
  return true;
}

std::string how_text(const WebCopyHow& how) {
  return std::to_string(how.quality) + ' ' + std::to_string(how.box_width) + ' ' +
         std::to_string(how.box_height) + (how.keep_metadata ? " 1" : " 0");
}

// The line of a file made from a source, `kind` telling which ("r" a
// rendition, "v" a web copy): "KIND SIZE MTIME SOURCE_SIZE SOURCE_MTIME HOW
// NAME\tSOURCE", HOW being the settings it was made with.
template <class How>
std::optional<std::pair<std::string, MadeFrom<How>>> parse_made_from(std::string_view line,
                                                                     char kind) {
  // For example, "r 5000 17 90000 16 85 0 a.jpg", a tab, then "b.heic" gives a.jpg of size 5000
  // and mtime 17. It was made from b.heic of size 90000 and mtime 16, at quality 85, without
  // metadata.
  if (line.size() < 2 || line[0] != kind || line[1] != ' ') return std::nullopt;
  line.remove_prefix(2);
  MadeFrom<How> fact;
  if (!number(line, fact.size) || !number(line, fact.mtime_ns) || !number(line, fact.source_size) ||
      !number(line, fact.source_mtime_ns) || !parse_how(line, fact.how)) {
    return std::nullopt;
  }
  auto named = name_and_source(line);
  if (!named) return std::nullopt;
  fact.source = std::move(named->second);
  return std::pair{std::move(named->first), std::move(fact)};
}

template <class How>
std::string made_from_line(char kind, const std::string& name, const MadeFrom<How>& fact) {
  // The fields are written in the order parse_made_from reads them, so a written line reads back
  // to the same fact.
  std::string line(1, kind);
  line += ' ' + std::to_string(fact.size) + ' ' + std::to_string(fact.mtime_ns) + ' ' +
          std::to_string(fact.source_size) + ' ' + std::to_string(fact.source_mtime_ns);
  return line + ' ' + how_text(fact.how) + ' ' + escaped(name) + '\t' + escaped(fact.source) + '\n';
}

// The "INODE SIZE MTIME CTIME " a line gives of a file's stamp.
bool parse_stamp(std::string_view& line, FileStamp& stamp) {
  return number(line, stamp.inode) && number(line, stamp.size) && number(line, stamp.mtime_ns) &&
         number(line, stamp.ctime_ns);
}

std::string stamp_text(const FileStamp& stamp) {
  std::string text;
  // Every number, the last included, ends in a space, as number() requires, so the name can follow
  // directly.
  for (const std::uint64_t n : {stamp.inode, stamp.size}) text += std::to_string(n) + ' ';
  for (const std::int64_t n : {stamp.mtime_ns, stamp.ctime_ns}) text += std::to_string(n) + ' ';
  return text;
}

// "m INODE SIZE MTIME CTIME NAME": an MP4 file of another looked into.
std::optional<std::pair<std::string, FileStamp>> parse_mp4(std::string_view line) {
  // For example, "m 12 5000 17 16 clip.mp4" records clip.mp4 with inode 12, size 5000, mtime 17
  // and ctime 16.
  if (!line.starts_with("m ")) return std::nullopt;
  line.remove_prefix(2);
  FileStamp stamp;
  if (!parse_stamp(line, stamp)) return std::nullopt;
  auto name = unescaped(line);
  if (!name) return std::nullopt;
  return std::pair{std::move(*name), stamp};
}

std::string mp4_line(const std::string& name, const FileStamp& stamp) {
  return "m " + stamp_text(stamp) + escaped(name) + '\n';
}

struct PassedOverLine {
  std::string name;
  PassedOverWhen when;
  std::string why;
};

// "o INODE SIZE MTIME CTIME BESIDE LIVE_PHOTOS MAX_PIXELS MAX_SECONDS
// NAME\tWHY": a video passed over after its probe, BESIDE and LIVE_PHOTOS
// 1 or 0, MAX_SECONDS as short as it reads back the same.
std::optional<PassedOverLine> parse_passed_over(std::string_view line) {
  if (!line.starts_with("o ")) return std::nullopt;
  line.remove_prefix(2);
  PassedOverLine fact;
  // BESIDE and LIVE_PHOTOS are read as integers, and any non-zero value counts as true.
  int beside = 0, live_photos = 0;
  if (!parse_stamp(line, fact.when.stamp) || !number(line, beside) || !number(line, live_photos) ||
      !number(line, fact.when.max_pixels) || !number(line, fact.when.max_seconds)) {
    return std::nullopt;
  }
  fact.when.beside_its_picture = beside != 0;
  fact.when.live_photos = live_photos != 0;
  auto named = name_and_source(line);
  if (!named) return std::nullopt;
  fact.name = std::move(named->first);
  fact.why = std::move(named->second);
  return fact;
}

std::string passed_over_line(const std::string& name, const PassedOverWhen& when,
                             const std::string& why) {
  char seconds[64];
  // std::to_chars with no format writes the shortest text that reads back to the same value. This
  // lets a stored fact compare equal to the current setting in passed_over().
  const auto written = std::to_chars(seconds, seconds + sizeof seconds, when.max_seconds);
  return "o " + stamp_text(when.stamp) + (when.beside_its_picture ? "1 " : "0 ") +
         (when.live_photos ? "1 " : "0 ") + std::to_string(when.max_pixels) + ' ' +
         std::string(seconds, written.ptr) + ' ' + escaped(name) + '\t' + escaped(why) + '\n';
}

// "p INODE SIZE MTIME CTIME FORMAT WIDTH HEIGHT FRAMES NAME" (c for a copy).
std::optional<Line> parse(std::string_view line) {
  Line fact;
  // In read(), this parser is tried last, after the r, v, m and o forms.
  if (line.size() < 2 || (line[0] != 'p' && line[0] != 'c') || line[1] != ' ') return std::nullopt;
  fact.kind = line[0];
  line.remove_prefix(2);
  if (!number(line, fact.stamp.inode) || !number(line, fact.stamp.size) ||
      !number(line, fact.stamp.mtime_ns) || !number(line, fact.stamp.ctime_ns)) {
    return std::nullopt;
  }
  // substr with npos takes the rest of the line for the format word. A line with no space after
  // the format is then refused.
  const std::size_t space = line.find(' ');
  const auto format = format_named(line.substr(0, space));
  if (!format || space == std::string_view::npos) return std::nullopt;
  fact.facts.format = *format;
  line.remove_prefix(space + 1);
  if (!number(line, fact.facts.size.width) || !number(line, fact.facts.size.height) ||
      !number(line, fact.facts.frames)) {
    return std::nullopt;
  }
  // A zero width, height or frame count makes the line invalid, and through read() the whole file
  // is refused.
  if (fact.facts.size.width < 1 || fact.facts.size.height < 1 || fact.facts.frames < 1) {
    return std::nullopt;
  }
  auto name = unescaped(line);
  if (!name) return std::nullopt;
  fact.name = std::move(*name);
  return fact;
}

std::string line_of(char kind, const std::string& name, const FileStamp& stamp,
                    const HeaderFacts& facts) {
  std::string line(1, kind);
  // The fields and spacing match what parse() expects.
  for (const std::uint64_t n : {stamp.inode, stamp.size}) line += ' ' + std::to_string(n);
  for (const std::int64_t n : {stamp.mtime_ns, stamp.ctime_ns}) line += ' ' + std::to_string(n);
  line += ' ';
  line += name_of(facts.format);
  line += ' ';
  line += std::to_string(facts.size.width) + ' ' + std::to_string(facts.size.height) + ' ' +
          std::to_string(facts.frames) + ' ';
  return line + escaped(name) + '\n';
}

}  // namespace

// Any failure gives an empty text: no file, not a regular file, larger than 64 MiB, or a short
// read. FactStore::read ignores such a text because it lacks the first line. O_NOFOLLOW refuses a
// link in place of the file, and O_NONBLOCK keeps the open from waiting on a FIFO.
std::string read_fact_file(int dir) {
  companion::UniqueFd fd(openat(dir, std::string(kFactFileName).c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  if (static_cast<std::size_t>(st.st_size) > kMaxFactFile) return "";
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  // A byte count other than the size fstat gave, as when the file shrank meanwhile, is treated as
  // unreadable.
  if (read_at_most(fd.get(), 0, text.data(), text.size()) != text.size()) return "";
  return text;
}

// There is one known map and one kept map per copy folder, indexed by folder number. Picture facts
// are shared by all the folders.
FactStore::FactStore(std::size_t copy_folders)
    : known_copies_(copy_folders), kept_copies_(copy_folders) {}

void FactStore::read(std::size_t folder, std::string_view text) {
  // A text without the exact version line, or not ending in a newline, is ignored whole. This also
  // drops the empty text that read_fact_file returns and any file of version 1.
  if (!text.starts_with(kFirstLine) || !text.ends_with('\n')) return;
  text.remove_prefix(kFirstLine.size());
  if (!text.starts_with('\n')) return;
  text.remove_prefix(1);
  std::vector<Line> facts;
  std::vector<std::pair<std::string, RenditionFact>> renditions;
  std::vector<std::pair<std::string, WebCopyFact>> web_copies;
  std::vector<std::pair<std::string, FileStamp>> mp4s;
  std::vector<PassedOverLine> passed_over;
  // Every line is parsed before anything is stored, so one bad line leaves the store unchanged.
  // The newline check above guarantees each line has its end, so end is never npos here.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (auto rendition = parse_made_from<RenditionHow>(text.substr(0, end), 'r')) {
      renditions.push_back(std::move(*rendition));
    } else if (auto web_copy = parse_made_from<WebCopyHow>(text.substr(0, end), 'v')) {
      web_copies.push_back(std::move(*web_copy));
    } else if (auto mp4 = parse_mp4(text.substr(0, end))) {
      mp4s.push_back(std::move(*mp4));
    } else if (auto passed = parse_passed_over(text.substr(0, end))) {
      passed_over.push_back(std::move(*passed));
    } else if (auto fact = parse(text.substr(0, end))) {
      facts.push_back(std::move(*fact));
    } else {
      return;  // not written by this program: none of it is trusted
    }
    text.remove_prefix(end + 1);
  }
  // A later fact of the same name overwrites an earlier one. Reading several copy folders' files
  // merges their picture, rendition, web copy, mp4 and passed-over facts, while c lines stay with
  // their own folder.
  const std::lock_guard lock(mutex_);
  for (auto& [name, fact] : renditions) known_renditions_.insert_or_assign(name, std::move(fact));
  for (auto& [name, fact] : web_copies) known_web_copies_.insert_or_assign(name, std::move(fact));
  for (auto& [name, stamp] : mp4s) known_mp4s_.insert_or_assign(name, stamp);
  for (PassedOverLine& fact : passed_over) {
    known_passed_over_.insert_or_assign(std::move(fact.name),
                                        PassOver{fact.when, std::move(fact.why)});
  }
  for (Line& fact : facts) {
    Facts& known = fact.kind == 'p' ? known_pictures_ : known_copies_.at(folder);
    known.insert_or_assign(std::move(fact.name), Fact{fact.stamp, fact.facts});
  }
}

// A fact is used only when the stamp matches exactly: inode, size and both times. Using it also
// copies it into kept. text() writes only kept facts, so facts neither matched nor noted anew
// during the run are dropped from the next file.
std::optional<HeaderFacts> FactStore::take(const Facts& known, Facts& kept, const std::string& name,
                                           const FileStamp& stamp) {
  const auto it = known.find(name);
  if (it == known.end() || !(it->second.stamp == stamp)) return std::nullopt;
  kept.insert_or_assign(name, it->second);
  return it->second.facts;
}

std::optional<HeaderFacts> FactStore::source(const std::string& name, const FileStamp& stamp) {
  const std::lock_guard lock(mutex_);
  return take(known_pictures_, kept_pictures_, name, stamp);
}

std::optional<HeaderFacts> FactStore::made(std::size_t folder, const std::string& name,
                                           const FileStamp& stamp) {
  const std::lock_guard lock(mutex_);
  return take(known_copies_.at(folder), kept_copies_.at(folder), name, stamp);
}

void FactStore::note_source(const std::string& name, const FileStamp& stamp,
                            const HeaderFacts& facts) {
  const std::lock_guard lock(mutex_);
  kept_pictures_.insert_or_assign(name, Fact{stamp, facts});
}

void FactStore::note_made(std::size_t folder, const std::string& name, const FileStamp& stamp,
                          const HeaderFacts& facts) {
  const std::lock_guard lock(mutex_);
  kept_copies_.at(folder).insert_or_assign(name, Fact{stamp, facts});
}

// The version line comes first, then the p, c, r, v, m and o lines from the kept maps. Every
// folder's file carries all the kept picture, rendition, web copy, mp4 and passed-over facts, but
// only its own copies.
std::string FactStore::text(std::size_t folder) const {
  const std::lock_guard lock(mutex_);
  std::string text(kFirstLine);
  text += '\n';
  for (const auto& [name, fact] : kept_pictures_) {
    text += line_of('p', name, fact.stamp, fact.facts);
  }
  for (const auto& [name, fact] : kept_copies_.at(folder)) {
    text += line_of('c', name, fact.stamp, fact.facts);
  }
  for (const auto& [name, fact] : kept_renditions_) text += made_from_line('r', name, fact);
  for (const auto& [name, fact] : kept_web_copies_) text += made_from_line('v', name, fact);
  for (const auto& [name, stamp] : kept_mp4s_) text += mp4_line(name, stamp);
  for (const auto& [name, fact] : kept_passed_over_) {
    text += passed_over_line(name, fact.when, fact.why);
  }
  return text;
}

// A copy of the facts as read is returned under the lock. Unlike take(), it keeps nothing, so only
// entries passed to note_rendition are written back.
std::map<std::string, RenditionFact, std::less<>> FactStore::renditions() const {
  const std::lock_guard lock(mutex_);
  return known_renditions_;
}

void FactStore::note_rendition(const std::string& name, const RenditionFact& fact) {
  const std::lock_guard lock(mutex_);
  kept_renditions_.insert_or_assign(name, fact);
}

std::map<std::string, WebCopyFact, std::less<>> FactStore::web_copies() const {
  const std::lock_guard lock(mutex_);
  return known_web_copies_;
}

void FactStore::note_web_copy(const std::string& name, const WebCopyFact& fact) {
  const std::lock_guard lock(mutex_);
  kept_web_copies_.insert_or_assign(name, fact);
}

// This works like take(): a match by name and exact stamp is kept for writing.
bool FactStore::looked_into(const std::string& name, const FileStamp& stamp) {
  const std::lock_guard lock(mutex_);
  const auto it = known_mp4s_.find(name);
  if (it == known_mp4s_.end() || !(it->second == stamp)) return false;
  kept_mp4s_.insert_or_assign(name, stamp);
  return true;
}

void FactStore::note_looked_into(const std::string& name, const FileStamp& stamp) {
  const std::lock_guard lock(mutex_);
  kept_mp4s_.insert_or_assign(name, stamp);
}

// The reason is returned only when the whole PassedOverWhen matches. A changed stamp, beside or
// live-photos flag, max_pixels or max_seconds gives nothing and keeps nothing.
std::optional<std::string> FactStore::passed_over(const std::string& name,
                                                  const PassedOverWhen& when) {
  const std::lock_guard lock(mutex_);
  const auto it = known_passed_over_.find(name);
  if (it == known_passed_over_.end() || !(it->second.when == when)) return std::nullopt;
  kept_passed_over_.insert_or_assign(name, it->second);
  return it->second.why;
}

void FactStore::note_passed_over(const std::string& name, const PassedOverWhen& when,
                                 const std::string& why) {
  const std::lock_guard lock(mutex_);
  kept_passed_over_.insert_or_assign(name, PassOver{when, why});
}

}  // namespace ombrelta::copymaker
