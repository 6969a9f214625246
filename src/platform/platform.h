#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/listing.h"
#include "text/byte_source.h"
#include "text/console_text.h"
#include "text/name_text.h"

namespace ombrelta {

// Attribute bits of a listing entry, as Windows reports them.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kReparsePoint = 0x400;
}  // namespace attr

// Local time of an entry's last write; seconds in steps of two. An empty
// entry reads 1980-00-00 00:00:00.
struct FileTime {
  std::uint16_t year = 1980, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// Local date and time of the run.
struct LocalTime {
  std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// One entry of a folder listing (the listing record).
struct Entry {
  NameText name;           // as stored, letter case included, no folder part
  std::uint32_t attr = 0;  // attribute word
  std::int32_t size = 0;   // low 32 bits of the size, signed; 0 for folders
  std::uint64_t true_size = 0;
  FileTime time;
};

// A created page receiving blocks of bytes; every failure throws FileError.
// The page takes the place of an older file of its name only when it is
// closed: until then that file stays as it was, and a page dropped before
// its close leaves nothing behind.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void write(std::string_view block) = 0;
  // Completes the page and puts it in place of any older file of its name.
  virtual void close() = 0;
  // Completes a page whose every byte is `page`, none written before. When
  // the file of its name is a plain page (a file of the run's own, not a
  // link, not read-only) holding these very bytes, that file stays and its
  // modification time becomes the run's: what a reader sees is what a
  // replacement would give, at no cost to the disk. Otherwise the same as
  // write(page) and close().
  virtual void close_whole(std::string_view page) = 0;
};

// What the program asks of the operating system comes in three parts:
// the file system, the console and the clock. Each is abstract so that
// tests can put an in-memory folder tree in its place, and a function takes
// the part it uses (Platform when it needs more than one).
//
// Paths are relative to the working folder and use "/" after a folder name:
// "" or "sub/" or "../" for folders, "a.jpg" or "sub/a.jpg" for entries.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Names of every entry of `folder` in listing order ("." and ".." included
  // where the system lists them). A folder that cannot be listed gives none;
  // a run short of file handles or memory throws FileError.
  virtual Listing list(std::string_view folder) = 0;
  // The details of an entry that a listing of `folder` delivered; nothing
  // when it has gone meanwhile.
  virtual std::optional<Entry> describe(std::string_view folder, std::string_view name) = 0;
  // Exact-path lookup: the entry whose name equals the last part of `path`
  // ignoring ASCII letter case. No pattern characters: "*" and "?" are bytes.
  virtual std::optional<Entry> lookup(std::string_view path) = 0;
  // Gives the file `from` the name `to` in the same folder. Never replaces a
  // file: fails with error 5 when `to` is taken, ignoring letter case.
  virtual void rename(std::string_view from, std::string_view to) = 0;

  // Makes `path` the working folder; a failure throws FileError.
  virtual void change_dir(std::string_view path) = 0;
  // The working folder's full path as the system reports it.
  virtual std::string full_path() = 0;
  // True when the working folder is the root of its file system (a drive
  // root such as C:\ on Windows, "/" on Linux): it has no parent to search.
  virtual bool at_root() = 0;

  // Opens a text for reading, or nothing when it cannot be opened (missing,
  // refused, a folder, not a regular file, a link whose owner does not own
  // what it leads to). Never blocks. A run short of file handles or memory
  // throws FileError.
  virtual std::unique_ptr<ByteSource> open_text(std::string_view path) = 0;
  // Takes the working folder for this run alone, until the run ends: waits
  // while another run holds it. A failure throws FileError.
  virtual void lock_folder() = 0;
  // Creates a page in the working folder, to replace any older file of that
  // name when it is closed. Whatever makes the page impossible (a read-only
  // file of that name among them) throws FileError here, before any write.
  virtual std::unique_ptr<PageSink> create_page(std::string_view name) = 0;
  // The same for a page that most runs write with the bytes it had (a page
  // that holds no time): where it may keep the file of its name (see
  // PageSink::close_whole), the new file is made only once the page turns
  // out to differ, and what makes the page impossible throws there.
  virtual std::unique_ptr<PageSink> create_steady_page(std::string_view name) = 0;
};

class Console {
 public:
  virtual ~Console() = default;

  // Writes one console line; the platform adds its line end.
  virtual void console_line(std::string_view text) = 0;
  // Switches the program's text input back to the console.
  virtual void open_console_input() = 0;
  // Reads one line from the console; returns at once at the end of input.
  virtual void wait_for_enter() = 0;
  // Writes one line to the error stream: where the report of a fatal error
  // goes when the console itself has failed.
  virtual void error_line(std::string_view text) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
};

// Everything the program asks of the operating system.
class Platform : public FileSystem, public Console, public Clock {};

}  // namespace ombrelta

namespace ombrelta {

// The platform of the system the program was built for.
std::unique_ptr<Platform> system_platform();

}  // namespace ombrelta
