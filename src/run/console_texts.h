#pragma once

#include <string_view>

namespace ombrelta {

// The index page, in the working folder.
inline constexpr std::string_view FN2 = "index.html";

inline constexpr std::string_view kDirectoryChanged = "Directory changed to : ";
inline constexpr std::string_view kUnableToCreate = "Unable to create ";
inline constexpr std::string_view kRuntimeError = "Runtime error ";
// The report of running out of memory, which needs none to be written.
inline constexpr std::string_view kOutOfMemory = "Runtime error 8 (not enough memory)";

// Exit statuses other than the error number of a fatal file error.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitHelp = 1;
inline constexpr int kExitUnableToCreate = 1;

}  // namespace ombrelta
