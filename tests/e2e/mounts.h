#pragma once

#include <memory>
#include <string>

namespace ombrelta::e2e {

// A file system mounted on a folder for the length of a test; unmounted
// when the object ends. Mounting needs root (CI runs as root); where it is
// not possible, the factories give nothing and say why.
class Mount {
 public:
  // A tmpfs of `kib` KiB on the folder `path`, which must exist.
  static std::unique_ptr<Mount> tmpfs(const std::string& path, int kib, std::string& why_not);
  // The folder `path` seen read-only from now on (a read-only bind mount).
  static std::unique_ptr<Mount> read_only(const std::string& path, std::string& why_not);

  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

 private:
  explicit Mount(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Fills the file system of `folder` with one file until no byte is left.
void fill_disk(const std::string& folder);

}  // namespace ombrelta::e2e
