#pragma once

#include <optional>
#include <string>

#include "rules/header_facts.h"
#include "rules/picture_plan.h"

namespace ombrelta::copymaker {

// Why a copy is made again before its header is looked at: it is missing,
// --force asks for it, or it is older than its picture. Nothing when only
// its header can tell.
std::optional<std::string> remake_without_header(const CopyPlan& copy, const FileStamp& picture,
                                                 bool force);

// Why a copy whose header tells `found` (nothing: unreadable) is made again
// when the settings give a copy of `wanted`; nothing when it is up to date.
std::optional<std::string> remake_for_header(const std::optional<HeaderFacts>& found,
                                             const HeaderFacts& wanted);

// Why the file standing at a copy's name cannot be replaced, or nothing.
std::optional<std::string> cannot_replace(const EntryInfo& copy);

}  // namespace ombrelta::copymaker
