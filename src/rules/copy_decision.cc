/*
 * Gives the reason a picture's copy is made again, or why the file at its name cannot be replaced,
 * as a short text, with nothing meaning there is no such reason. The checks of presence, --force
 * and modification time need no file read and come first. Only then are a copy's format and size,
 * as its header tells them, compared with what the settings want.
 */
#include "rules/copy_decision.h"

namespace ombrelta::copymaker {

namespace {

// The owner's write permission bit (S_IWUSR), the same on every system.
constexpr std::uint32_t kOwnerWrite = 0200;

}  // namespace

std::optional<std::string> remake_without_header(const CopyPlan& copy, const FileStamp& picture,
                                                 bool force) {
  if (copy.found.state == CopyFound::State::kMissing) return "missing";
  if (force) return "forced";
  // A copy whose mtime equals its picture's counts as new enough; only a strictly older one is
  // made again.
  if (copy.entry.stamp.mtime_ns < picture.mtime_ns) return "older than the picture";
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

std::optional<std::string> cannot_replace(const EntryInfo& copy) {
  if (copy.kind == EntryInfo::Kind::kFolder && !copy.link) return "a folder: not replaced";
  if (!copy.link && copy.kind == EntryInfo::Kind::kFile && (copy.mode & kOwnerWrite) == 0) {
    return "read-only: not replaced";
  }
  return std::nullopt;
}

}  // namespace ombrelta::copymaker
