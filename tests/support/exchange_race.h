#pragma once

#include <functional>
#include <string>

namespace ombrelta::testing {

// Makes `link` a link owned by nobody to `secret`, a file only root may
// read: the planted half of an exchange race.
void plant_foreign_link(const std::string& secret, const std::string& link);

// What the runs of a race left at the copy's name.
struct RaceTally {
  int copied = 0;     // runs that left a copy
  int published = 0;  // of those, runs whose copy is that of the secret
};

// Runs `run` `runs` times while the program `exchange_loop` exchanges the
// names `name` and `link` of `folder` without a pause; after each run, the
// copy at `copy` is counted, compared with `secret_copy` and removed.
RaceTally race_exchange(const std::string& exchange_loop, const std::string& folder,
                        const std::string& name, const std::string& link, const std::string& copy,
                        const std::string& secret_copy, int runs, const std::function<void()>& run);

}  // namespace ombrelta::testing
