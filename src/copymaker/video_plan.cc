// Which videos of a picture folder get a web copy, and which web copies go.
#include "copymaker/video_plan.h"

#include <set>

#include "copymaker/entry_info.h"
#include "text/name_text.h"

namespace ombrelta::copymaker {

namespace {

// Why a video is not read; empty when it may be.
std::string not_read_reason(const EntryInfo& entry) {
  // A file may be read only when it is not a link to another owner's file; kOther and kMissing
  // fall through to "not a regular file".
  switch (entry.kind) {
    case EntryInfo::Kind::kFile:
      return entry.foreign_link ? "a link to a file of another owner: not read" : "";
    case EntryInfo::Kind::kFolder: return "a folder, not a file";
    case EntryInfo::Kind::kBrokenLink: return "a link to nothing";
    case EntryInfo::Kind::kOther:
    case EntryInfo::Kind::kMissing: break;
  }
  return "not a regular file";
}

}  // namespace

FolderVideos plan_videos(int dir, const std::vector<std::string>& names,
                         const FactStore& remembered, const std::vector<std::string>& types) {
  const auto facts = remembered.web_copies();
  FolderVideos folder{
      sort_made_from(dir, std::set<std::string>(names.begin(), names.end()), facts), {}, {}};
  // With no video types, only that sorting is returned.
  if (types.empty()) return folder;
  for (VideoPlan& plan : plan_web_copies(names, types, [&](const std::string& name) {
         return folder.as_written.contains(name);
       })) {
    VideoTarget target;
    const EntryInfo entry = inspect(dir, plan.source);
    // A video that vanished since the listing gets no target at all.
    if (entry.kind == EntryInfo::Kind::kMissing) continue;  // gone meanwhile
    target.stamp = entry.stamp;
    target.passed_over = not_read_reason(entry);
    // A problem with the entry itself outranks the plan's own note.
    if (target.passed_over.empty() && plan.note) target.passed_over = plan.note->text;
    // The existing copy and its remembered fact are looked up only for a video that may be read
    // and whose copy name is taken.
    if (target.passed_over.empty() && plan.present) {
      target.entry = inspect(dir, plan.name);
      target.remembered = facts.at(plan.name);
    }
    target.plan = std::move(plan);
    folder.videos.push_back(std::move(target));
  }
  for (const std::string& name : names) {
    // Case-insensitive ".mp4" that is not one of this program's copies. Only plain files that are
    // not links are kept for a later look.
    if (!ascii_lower(name).ends_with(".mp4") || folder.as_written.contains(name)) continue;
    const EntryInfo entry = inspect(dir, name);
    if (entry.kind == EntryInfo::Kind::kFile && !entry.link) {
      folder.others_mp4.emplace_back(name, entry.stamp);
    }
  }
  return folder;
}

}  // namespace ombrelta::copymaker
