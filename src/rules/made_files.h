#pragma once

#include <optional>
#include <string>

#include "rules/entries.h"
#include "rules/header_facts.h"

namespace ombrelta::copymaker {

// The rules of the files this program makes from others ("made files":
// the copies of pictures), whatever they are made of: when one is made
// again, and what stands at its name that is never replaced. What a made
// file's header told is remembered in the fact store.

// Why a made file is made again before its header is looked at: it is
// missing (`made` null), --force asks for it, or it is older than what it
// is made from. Nothing when only its header can tell.
std::optional<std::string> remake_without_header(const EntryInfo* made, const FileStamp& source,
                                                 bool force);

// Why a made file whose header tells `found` (nothing: unreadable) is made
// again when the settings want `wanted`; nothing when it is up to date.
std::optional<std::string> remake_for_header(const std::optional<HeaderFacts>& found,
                                             const HeaderFacts& wanted);

// Why the file standing at a made file's name cannot be replaced, or
// nothing.
std::optional<std::string> cannot_replace(const EntryInfo& made);

}  // namespace ombrelta::copymaker
