#pragma once

#include <string_view>

namespace ombrelta::stop_signals {

// Ctrl-C, Ctrl-Break and the closing of the console end the run as they
// always did (the system's default handler ends the process), but first
// mark the pages being written for deletion, so that a stopped run leaves
// every old page as it was. The handler runs on a thread of its own and
// only reads names kept beforehand in fixed buffers.
void install();

// Keeps `name` (relative to the working folder) for deletion by a stop
// until forget(slot); the slot, or -1 when the name does not fit or every
// slot is taken (then a stop leaves that file for the next run).
int remember(std::string_view name);
void forget(int slot);

}  // namespace ombrelta::stop_signals
