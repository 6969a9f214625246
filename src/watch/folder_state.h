#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "watch/names.h"

namespace ombrelta::watch {

// What a folder holds, as far as the pages around it can tell, folded into
// one number per part: each entry's name, type, inode, mode, size and
// modification and change times. Two states of a folder are equal when no
// entry of it was added, removed, renamed, written or had its attributes
// changed between them (a write always moves the change time, which no user
// can set). The programs' own files are left out.
struct FolderState {
  std::uint64_t pages = 0;
  std::uint64_t pictures = 0;
  std::uint64_t others = 0;
  std::uint64_t folders = 0;  // subfolders: name, inode and mode
  bool gallery = false;       // holds a regular file named index.txt
  friend bool operator==(const FolderState&, const FolderState&) = default;
};

// The parts of a folder's state, as a set of bits.
using Parts = unsigned;
inline constexpr Parts kPages = 1;
inline constexpr Parts kPictures = 2;
inline constexpr Parts kOthers = 4;
inline constexpr Parts kFolders = 8;

// The part a file of this kind counts in; none for the programs' own.
Parts part_of(NameKind kind);

// The parts that differ between two states; a folder that became or stopped
// being a gallery differs in kOthers (its index.txt).
Parts differences(const FolderState& a, const FolderState& b);

// One entry of a folder, as fstatat() without following links sees it.
struct EntryStamp {
  std::string_view name;
  mode_t mode = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
};

// Counts the entry in `state`.
void add_entry(FolderState& state, const EntryStamp& entry);

// The state of the open folder `dir`; false (errno set) when it cannot be
// listed. Entries that go while it is read are left out.
bool read_folder_state(int dir, FolderState& state);

}  // namespace ombrelta::watch
