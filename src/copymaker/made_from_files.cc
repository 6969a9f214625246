// The files made from sources in a folder: which are kept, which go, and their removal.
#include "copymaker/made_from_files.h"

#include <unistd.h>

#include <cerrno>

#include "companion/files.h"
#include "copymaker/entry_info.h"
#include "rules/renditions.h"
#include "rules/web_copies.h"

namespace ombrelta::copymaker {

namespace {

// The stamp of the file at `name`, when a file (not a link) stands there.
std::optional<FileStamp> file_stamp(int dir, const std::string& name) {
  const EntryInfo entry = inspect(dir, name);
  // A link, or anything but a regular file, gets no stamp, so it never counts as still as written.
  if (entry.kind != EntryInfo::Kind::kFile || entry.link) return std::nullopt;
  return entry.stamp;
}

}  // namespace

template <class How>
MadeFromFiles<How> sort_made_from(
    int dir, const std::set<std::string>& names,
    const std::map<std::string, MadeFrom<How>, std::less<>>& remembered) {
  MadeFromFiles<How> files;
  // This first pass decides which remembered files still stand as this program wrote them.
  for (const auto& [name, fact] : remembered) {
    const std::optional<FileStamp> stamp = file_stamp(dir, name);
    if (stamp && still_as_written(fact, *stamp)) files.as_written.insert(name);
  }
  // A file whose source is listed is kept only when it is ours. A file of ours whose source is
  // gone is marked to go. A changed file whose source is gone, if still listed, may get a note
  // from `gone_source`.
  for (const auto& [name, fact] : remembered) {
    const bool ours = files.as_written.contains(name);
    if (names.contains(fact.source)) {
      if (ours) files.kept.emplace(name, fact);
    } else if (ours) {
      files.gone.emplace(name, fact);
    } else if (names.contains(name)) {
      if (auto gone = gone_source(name, fact, file_stamp(dir, name)))
        files.notes.push_back(gone->note);
    }
  }
  return files;
}

template <class How>
bool remove_made_from(int dir, const std::string& name, const MadeFrom<How>& fact,
                      PictureReport& report) {
  // The stamp is taken again at removal time, so a file changed since it was sorted is judged
  // anew.
  const auto gone = gone_source(name, fact, file_stamp(dir, name));
  if (!gone) return true;
  // When `gone_source` says not to remove the file, only its note is added.
  if (gone->remove && unlinkat(dir, name.c_str(), 0) != 0) {
    report.failures.push_back(Problem{name, "cannot be removed: " + companion::error_text(errno)});
    return false;
  }
  report.notes.push_back(gone->note);
  return true;
}

// The templates are defined in this file, so they are instantiated here for renditions and web
// copies, the two kinds callers use.
template MadeFromFiles<RenditionHow> sort_made_from(
    int, const std::set<std::string>&, const std::map<std::string, RenditionFact, std::less<>>&);
template MadeFromFiles<WebCopyHow> sort_made_from(
    int, const std::set<std::string>&, const std::map<std::string, WebCopyFact, std::less<>>&);
template bool remove_made_from(int, const std::string&, const RenditionFact&, PictureReport&);
template bool remove_made_from(int, const std::string&, const WebCopyFact&, PictureReport&);

}  // namespace ombrelta::copymaker
