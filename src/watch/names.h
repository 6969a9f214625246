#pragma once

#include <string_view>

namespace ombrelta::watch {

// What a name in a folder is to the pages that read the folder.
enum class NameKind {
  kOwn,      // a file the programs keep for themselves: never listed on a page
  kPage,     // a page: "htm" after a dot, listed in the tables around its folder
  kPicture,  // ".jp" or ".gif": a picture of its folder, or a copy for the folder above
  kOther,    // anything else: documents, index.txt, sources of renditions, videos
};

// The kind of the file `name`, ignoring ASCII letter case as the index
// program does. The programs' own unfinished files and fact files are dot
// names starting ".ombrelta-" with no other dot (".ombrelta-page-...",
// ".ombrelta-copy-...", ".ombrelta-copies"): without a dot they carry no
// type, so no page can list them, and whoever writes them no page changes.
NameKind name_kind(std::string_view name);

// True for the names of the pages the index program writes in its folder:
// index.html and the slideshow pages zdiaNNNN.html.
bool is_index_page_name(std::string_view name);

}  // namespace ombrelta::watch
