// The worker's side: start, confine, then one reply for each order.
#include "sandbox/serve_orders.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <new>

#include "sandbox/confine.h"
#include "sandbox/messages.h"
#include "sandbox/protocol.h"

namespace ombrelta::sandbox {

namespace {

// Answers a probe: what an open of `path` gives here.
std::string try_open(const std::string& path) {
  const companion::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd ? "opened" : companion::error_text(errno);
}

}  // namespace

int serve_orders(OrderHandler& handler) {
  const int socket = kWorkerSocket;
  close_range(socket + 1, ~0U, 0);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);

  std::string why = handler.start();
  if (why.empty()) why = confine_worker(socket);
  if (!why.empty()) {
    send_message(socket, Kind::kStartFailed, why);
    return 1;
  }
  if (!send_message(socket, Kind::kReady, "")) return 1;

  Message order;
  for (;;) {
    switch (receive_message(socket, order)) {
      case Received::kMessage: break;
      case Received::kEnd: return 0;
      case Received::kBroken: return 1;
    }
    Kind kind = Kind::kReply;
    std::string reply;
    if (order.kind == Kind::kProbeOpen) {
      reply = try_open(order.body);
    } else if (order.kind == Kind::kOrder) {
      try {
        reply = handler.handle(order.body, order.fds);
      } catch (const std::bad_alloc&) {
        kind = Kind::kOutOfMemory;
        reply.clear();
      }
    } else {
      return 1;
    }
    // The parent may rename the files once told: nothing of them stays here.
    order.fds.clear();
    if (!send_message(socket, kind, reply)) return 1;
  }
}

}  // namespace ombrelta::sandbox
