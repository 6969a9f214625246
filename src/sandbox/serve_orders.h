#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "companion/files.h"

namespace ombrelta::sandbox {

// What a worker program does with its orders.
class OrderHandler {
 public:
  virtual ~OrderHandler() = default;
  // Starts what the orders need (loads and starts the image library) while
  // the worker may still open files; why it cannot, or an empty text.
  virtual std::string start() = 0;
  // Carries out one order: its body and the descriptors passed with it.
  // Returns the reply's body. May throw std::bad_alloc.
  virtual std::string handle(std::string_view body, std::vector<companion::UniqueFd>& fds) = 0;
};

// The life of a worker process, from its main(): closes every descriptor
// but standard input, output, error and its socket; makes itself
// undumpable (no core file of a hostile picture's decode); starts the
// handler; confines itself (see confine.h); says it is ready; then serves
// orders one at a time until the parent closes the socket. Returns the exit
// status; leave with _exit(), as a confined process cannot run what exit()
// may run at its end.
int serve_orders(OrderHandler& handler);

}  // namespace ombrelta::sandbox
