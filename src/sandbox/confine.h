#pragma once

#include <string>

namespace ombrelta::sandbox {

// Confines the calling worker process for the rest of its life, once its
// libraries have started: no new privileges (PR_SET_NO_NEW_PRIVS), and a
// seccomp filter under which only what decoding and encoding into passed
// descriptors needs is allowed: reading, writing, seeking and closing the
// descriptors it holds, memory, threads of its own, time, signals to
// itself, messages on `socket`. Any other call fails with EPERM: opening
// or creating a file, a socket or a connection, starting a program or a
// process, tracing, changing its own limits, signals to other processes.
// Why it cannot be confined, or an empty text.
std::string confine_worker(int socket);

}  // namespace ombrelta::sandbox
