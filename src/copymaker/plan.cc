// What a picture folder holds, from its listings: its pictures and their copies.
#include "copymaker/plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "budget/header_budget.h"
#include "copymaker/entry_info.h"
#include "copymaker/fact_store.h"
#include "copymaker/made_from_files.h"
#include "rules/picture_names.h"
#include "text/name_text.h"

namespace ombrelta::copymaker {

namespace {

// Why a picture, or a rendition's source, is passed over; empty when it
// is not.
std::string passed_over_reason(const EntryInfo& entry, std::string_view name, bool source) {
  // A file is passed over only when it links to a file of another owner, or when its name has no
  // JPEG or GIF type and it is not a rendition source. A source passes on any name, so a WebP or
  // PNG source gets an empty reason here.
  switch (entry.kind) {
    case EntryInfo::Kind::kFile:
      if (entry.foreign_link) return "a link to a file of another owner: not read";
      return source || has_picture_type(name) ? "" : "not a JPEG or GIF name";
    case EntryInfo::Kind::kFolder: return "a folder, not a file";
    case EntryInfo::Kind::kBrokenLink: return "a link to nothing";
    case EntryInfo::Kind::kOther:
    case EntryInfo::Kind::kMissing: break;
  }
  // Reached for kOther and kMissing, which break out of the switch, and for any value the switch
  // does not name.
  return "not a regular file";
}

// Lower-cased so that pending_name_reason matches whatever the case: "M_A.JPG" beside "a.jpg" is
// caught.
std::set<std::string> lower_cased(const std::vector<std::string>& names) {
  std::set<std::string> lower;
  for (const std::string& name : names) lower.insert(ascii_lower(name));
  return lower;
}

// The copy of a picture m_a.jpg beside a picture a.jpg would be named
// m_a.jpg too: the index program would take it for a copy of a.jpg still to
// be renamed, and stop on the a.jpg copy in its way. Such a picture gets no
// copies; the index program shows the picture itself.
std::string pending_name_reason(const std::string& name, const std::set<std::string>& lower_names) {
  const std::string lower = ascii_lower(name);
  // For example, "M_Photo.JPG" lowers to "m_photo.jpg". Its tail "photo.jpg" is in the set, so the
  // reason names "Photo.JPG", taken from the name as listed rather than lowered.
  if (!lower.starts_with("m_") || !lower_names.contains(lower.substr(2))) return "";
  return "its copies would be taken by the index program for copies of " + name.substr(2) +
         " still to be renamed";
}

// What stands at a copy folder's name; the folder's listing when it can
// hold copies.
CopyFolderPlan look_at_copy_folder(int dir, const CopySize& size, FolderIndex& names,
                                   companion::UniqueFd& opened) {
  CopyFolderPlan plan;
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW makes a link show as a link rather than as its target, so the link check
  // below can see it. A missing copy folder leaves `exists` false with no problem; any other error
  // is recorded.
  if (fstatat(dir, size.folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) plan.problem = companion::error_text(errno);
    return plan;
  }
  plan.exists = true;
  // The checks run in order, link, then not a folder, then read-only, then open, and the first
  // that fails sets the problem. Only a writable real folder that opens is listed.
  if (S_ISLNK(st.st_mode)) {
    plan.problem = "a symbolic link: not used, as the index program passes over linked folders";
  } else if (!S_ISDIR(st.st_mode)) {
    plan.problem = "not a folder";
  } else if ((st.st_mode & S_IWUSR) == 0) {
    plan.problem = "read-only: not used, as the index program passes over read-only folders";
  } else if (!(opened = companion::open_subfolder(dir, size.folder))) {
    plan.problem = companion::error_text(errno);
  } else {
    std::vector<std::string> listed;
    if (!companion::list_names(opened.get(), listed)) {
      plan.problem = "cannot be listed: " + companion::error_text(errno);
      return plan;
    }
    // Every listed name goes into the index, which is sealed only after the last one.
    for (const std::string& name : listed) names.append(name, true);
    names.seal();
  }
  return plan;
}

CopyPlan plan_copy(int copy_dir, const FolderIndex& names, const std::string& picture) {
  CopyPlan copy;
  // When a copy is found, its entry is inspected. If the file vanished between the listing and the
  // inspection, `found` is reset to a default CopyFound.
  copy.found = find_copy(names, picture);
  if (copy.found.state == CopyFound::State::kPresent) {
    copy.entry = inspect(copy_dir, copy.found.name);
    if (copy.entry.kind == EntryInfo::Kind::kMissing) copy.found = CopyFound{};  // gone meanwhile
  }
  return copy;
}

// True when the source `name` is an animated WebP or PNG, of more than one
// frame by what its header claims: its rendition is an animated GIF. Read
// on the file opened as every source is, before anything decodes it.
bool animated_source(int dir, const std::string& name) {
  const std::string lower = ascii_lower(name);
  // Only names ending in .webp or .png, in any case, are opened; every other name returns false
  // without touching the file.
  if (!lower.ends_with(".webp") && !lower.ends_with(".png")) return false;
  std::string why;
  const companion::UniqueFd fd = companion::open_to_read(dir, name, why);
  // A source that cannot be opened counts as not animated, and the reason is dropped.
  if (!fd) return false;
  const PictureClaim claim = claim_of(fd.get());
  // The header decides, not the extension. A ".png" whose header claims 3 frames gives true, and 1
  // frame gives false.
  return (claim.format == PictureClaim::Format::kWebp ||
          claim.format == PictureClaim::Format::kPng) &&
         claim.frames > 1;
}

}  // namespace

companion::UniqueFd open_requested(const FolderRequest& request, std::string& why) {
  // With a trail, the folder is opened as the trail's folder number `folder`, and `path` is not
  // used.
  if (request.trail) return request.trail->open(request.folder, why);
  companion::UniqueFd dir = companion::open_folder(request.path);
  if (!dir) why = companion::error_text(errno);
  return dir;
}

FolderPlan plan_folder(const FolderRequest& request, const std::vector<CopySize>& sizes,
                       const std::vector<std::string>& rendition_types,
                       const std::vector<std::string>& video_types) {
  FolderPlan plan;
  plan.request = request;
  // The reason goes straight into plan.problem. A folder that cannot be opened yields a plan
  // holding only that problem and no pictures.
  const companion::UniqueFd dir = open_requested(request, plan.problem);
  if (!dir) return plan;
  std::vector<std::string> listed;
  struct stat st {};
  // The device and inode read here are what plan_folders compares to find a folder named twice.
  if (fstat(dir.get(), &st) != 0 || !companion::list_names(dir.get(), listed)) {
    plan.problem = companion::error_text(errno);
    return plan;
  }
  plan.device = st.st_dev;
  plan.inode = st.st_ino;

  // One index and one descriptor per copy size, kept at the same positions as `sizes` and
  // `copy_folders`.
  std::vector<FolderIndex> names(sizes.size());
  std::vector<companion::UniqueFd> copy_dirs(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    plan.copy_folders.push_back(look_at_copy_folder(dir.get(), sizes[i], names[i], copy_dirs[i]));
  }

  // The renditions earlier runs wrote here, and those of this run.
  FactStore remembered_facts(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Fact files are read only from copy folders that opened, each into the slot of its size.
    if (copy_dirs[i]) remembered_facts.read(i, read_fact_file(copy_dirs[i].get()));
  }
  const auto remembered = remembered_facts.renditions();
  // Sorted first, so the pictures below come in listing order.
  std::sort(listed.begin(), listed.end(), listing_order);
  const std::set<std::string> all_names(listed.begin(), listed.end());
  MadeFromFiles<RenditionHow> made = sort_made_from(dir.get(), all_names, remembered);
  // A name counts as ours when it is in made.as_written; plan_renditions is given this test.
  const auto ours = [&](const std::string& name) { return made.as_written.contains(name); };
  plan.renditions = std::move(made.kept);
  plan.videos = plan_videos(dir.get(), listed, remembered_facts, video_types);
  std::vector<RenditionPlan> renditions;
  if (!rendition_types.empty()) {
    // The animation test opens a source only when plan_renditions calls it, and runs only when
    // rendition types are given.
    renditions = plan_renditions(listed, rendition_types, ours, [&](const std::string& source) {
      return animated_source(dir.get(), source);
    });
  }
  // These pointers into `renditions` stay valid because the vector is not changed after this
  // point.
  std::map<std::string, const RenditionPlan*> by_source;
  std::set<std::string> made_by_sources;  // present renditions, done with their sources
  for (const RenditionPlan& rendition : renditions) {
    by_source.emplace(rendition.source, &rendition);
    // A rendition made here and present is skipped as a picture of its own below; it is reached
    // through its source.
    if (rendition.made_here && rendition.present) made_by_sources.insert(rendition.name);
  }

  // Only picture names and rendition sources remain. lower_names is built after this erase, so the
  // pending-name check sees only these names.
  std::erase_if(listed, [&](const std::string& name) {
    return !is_picture_name(name) && !by_source.contains(name);
  });
  const std::set<std::string> lower_names = lower_cased(listed);
  for (std::string& name : listed) {
    if (made_by_sources.contains(name)) continue;
    const EntryInfo entry = inspect(dir.get(), name);
    if (entry.kind == EntryInfo::Kind::kMissing) continue;  // gone meanwhile
    PicturePlan picture;
    picture.name = std::move(name);
    const auto source = by_source.find(picture.name);
    const RenditionPlan* rendition = source == by_source.end() ? nullptr : source->second;
    // The first reason found wins: the entry's kind, then the rendition's note, then, for a
    // picture that is not a source, the pending-name clash.
    picture.passed_over = passed_over_reason(entry, picture.name, rendition != nullptr);
    if (picture.passed_over.empty() && rendition && rendition->note) {
      picture.passed_over = rendition->note->text;
    }
    if (picture.passed_over.empty() && !rendition) {
      picture.passed_over = pending_name_reason(picture.name, lower_names);
    }
    picture.stamp = entry.stamp;
    if (picture.passed_over.empty() && rendition) {
      RenditionTarget target{
          rendition->name, rendition->present, {}, std::nullopt, rendition->animated};
      // Only a present rendition gets its entry inspected and its remembered fact looked up by
      // name.
      if (target.present) {
        target.entry = inspect(dir.get(), target.name);
        target.remembered = remembered.at(target.name);
      }
      picture.rendition = std::move(target);
    } else if (picture.passed_over.empty()) {
      // The gone-source mark and the notes from sort_made_from are attached only to pictures that
      // are not rendition sources.
      if (const auto gone = made.gone.find(picture.name); gone != made.gone.end()) {
        picture.source_gone = gone->second;
      }
      for (const Problem& note : made.notes) {
        if (note.subject == picture.name) picture.notes.push_back(note);
      }
    }
    if (picture.passed_over.empty()) {
      // A source's copies are looked up under its rendition's name: the copies are made of the
      // rendition.
      const std::string& copied = rendition ? rendition->name : picture.name;
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Each size gets a plan, an empty CopyPlan when its folder did not open, so `copies` lines
        // up with `sizes`.
        picture.copies.push_back(copy_dirs[i] ? plan_copy(copy_dirs[i].get(), names[i], copied)
                                              : CopyPlan{});
      }
    }
    // Passed-over pictures are kept, with no copies, so that they can still be reported.
    plan.pictures.push_back(std::move(picture));
  }
  return plan;
}

std::vector<FolderPlan> plan_folders(const std::vector<FolderRequest>& requests,
                                     const std::vector<CopySize>& sizes,
                                     const std::vector<std::string>& rendition_types,
                                     const std::vector<std::string>& video_types) {
  std::vector<FolderPlan> plans;
  for (const FolderRequest& request : requests) {
    FolderPlan plan = plan_folder(request, sizes, rendition_types, video_types);
    // A duplicate is found by device and inode, and only plans without a problem are compared. The
    // first plan is kept, so "pics" and "./pics" give one plan, while plans with a problem are
    // always kept.
    const bool twice =
        plan.problem.empty() && std::any_of(plans.begin(), plans.end(), [&](const FolderPlan& p) {
          return p.problem.empty() && p.device == plan.device && p.inode == plan.inode;
        });
    if (!twice) plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace ombrelta::copymaker
