// When a made file is made again, and what is never replaced.
#include "rules/made_files.h"

#include <cstdint>

namespace ombrelta::copymaker {

namespace {

// The owner's write permission bit (S_IWUSR), the same on every system.
constexpr std::uint32_t kOwnerWrite = 0200;

}  // namespace

std::optional<std::string> remake_without_header(const EntryInfo* made, const FileStamp& source,
                                                 bool force) {
  if (made == nullptr) return "missing";
  if (force) return "forced";
  if (made->stamp.mtime_ns < source.mtime_ns) return "older than the picture";
  return std::nullopt;
}

std::optional<std::string> remake_for_header(const std::optional<HeaderFacts>& found,
                                             const HeaderFacts& wanted) {
  if (!found) return "unreadable";
  if (found->format != wanted.format) {
    return wanted.format == PictureFormat::kGif ? "not a GIF" : "not a JPEG";
  }
  if (found->size != wanted.size) return dimensions_text(found->size) + " now";
  return std::nullopt;
}

std::optional<std::string> cannot_replace(const EntryInfo& made) {
  if (made.kind == EntryInfo::Kind::kFolder && !made.link) return "a folder: not replaced";
  if (!made.link && made.kind == EntryInfo::Kind::kFile && (made.mode & kOwnerWrite) == 0) {
    return "read-only: not replaced";
  }
  return std::nullopt;
}

}  // namespace ombrelta::copymaker
