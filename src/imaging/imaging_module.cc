// The imaging module, loaded when a run first needs the image library.
#include "imaging/imaging_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include "companion/program.h"

namespace ombrelta::copymaker {

ImagingModule::ImagingModule(std::string path) : path_(std::move(path)) {}

ImagingModule::~ImagingModule() {
  if (imaging_ == nullptr) return;
  // Its threads end here, before the process does; the module itself stays
  // mapped, as libraries it loaded may still be referred to at exit.
  if (const auto end = reinterpret_cast<ImagingEnd>(dlsym(module_, kImagingEnd))) end();
}

Imaging* ImagingModule::get(std::string& error) {
  std::call_once(once_, [this] {
    module_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
      const char* why = dlerror();
      error_ = "cannot load the image library: " + std::string(why ? why : path_);
      return;
    }
    const auto entry = reinterpret_cast<ImagingEntry>(dlsym(module_, kImagingEntry));
    if (entry == nullptr) {
      error_ = "cannot start the image library in " + path_;
      return;
    }
    const char* why = nullptr;
    imaging_ = entry(&why);
    if (imaging_ == nullptr) {
      error_ = "cannot start the image library: " + std::string(why ? why : path_);
    }
  });
  error = error_;
  return imaging_;
}

std::string imaging_module_path() {
  const std::string folder = companion::program_folder();
  const std::string beside = folder + "/" OMBRELTA_IMAGING_MODULE;
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return folder + "/" OMBRELTA_IMAGING_FOLDER "/" OMBRELTA_IMAGING_MODULE;
}

}  // namespace ombrelta::copymaker
