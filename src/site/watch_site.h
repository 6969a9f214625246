#pragma once

#include <signal.h>

#include <string>

#include "progress/stopwatch.h"
#include "site/options.h"

namespace ombrelta::site {

// ombrelta-site --watch: one watcher per tree; the whole pass, then each
// gallery updated as it changes, until SIGINT or SIGTERM (exit status 0);
// SIGHUP walks the tree again. `program` is the index program, `start_mask`
// the signals its runs start with blocked. Returns the exit status. Call it
// before any other thread is started.
int watch_site(const Options& options, const std::string& program, const sigset_t& start_mask,
               const progress::Stopwatch& stopwatch);

}  // namespace ombrelta::site
