#pragma once

#include "platform/unfinished_slots.h"

namespace ombrelta::stop_signals {

// Ctrl-C, Ctrl-Break and the closing of the console end the run as they
// always did (the system's default handler ends the process), but first
// mark the pages being written for deletion, so that a stopped run leaves
// every old page as it was. The handler runs on a thread of its own and
// only reads names kept beforehand in fixed buffers.
void install();

}  // namespace ombrelta::stop_signals
