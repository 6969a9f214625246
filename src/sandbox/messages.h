#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "companion/files.h"
#include "sandbox/protocol.h"

namespace ombrelta::sandbox {

// One message over a worker's socket (SOCK_SEQPACKET: a message arrives
// whole or not at all), with the descriptors it carried.
struct Message {
  Kind kind = Kind::kReply;
  std::string body;
  std::vector<companion::UniqueFd> fds;
};

// Sends a message with copies of `fds` (SCM_RIGHTS); false (errno set) when
// it cannot, EPIPE when the other end is gone.
bool send_message(int socket, Kind kind, std::string_view body, std::span<const int> fds = {});

enum class Received {
  kMessage,  // a whole message of the protocol
  kEnd,      // the other end is gone
  kBroken,   // a message out of the protocol, or a failed read (errno set)
};

// Waits for the next message.
Received receive_message(int socket, Message& message);

}  // namespace ombrelta::sandbox
