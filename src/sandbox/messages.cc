// Messages with descriptors over a worker's socket, for both sides.
#include "sandbox/messages.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace ombrelta::sandbox {

namespace {

// The union gives the buffer cmsghdr's alignment, which the CMSG macros rely on.
union ControlBuffer {
  char bytes[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
  cmsghdr align;
};

// The descriptors a message carried, each kept to be closed.
bool take_descriptors(msghdr& header, std::vector<companion::UniqueFd>& fds) {
  // Descriptors are taken from every SCM_RIGHTS header, even when another header gets the message
  // refused, so each one lands in a UniqueFd instead of staying open.
  bool only_rights = true;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) {
      only_rights = false;
      continue;
    }
    // The data length past the bare header, counted in ints.
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      fds.emplace_back(fd);
    }
  }
  return only_rights;
}

}  // namespace

bool send_message(int socket, Kind kind, std::string_view body, std::span<const int> fds) {
  // The kind byte counts against kMaxMessage, so the body may be at most one byte shorter.
  if (body.size() + 1 > kMaxMessage || fds.size() > kMaxDescriptors) {
    errno = EMSGSIZE;
    return false;
  }
  std::string bytes(1, static_cast<char>(kind));
  bytes.append(body);
  iovec part{bytes.data(), bytes.size()};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  ControlBuffer control{};
  if (!fds.empty()) {
    header.msg_control = control.bytes;
    header.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
  }
  ssize_t sent;
  // MSG_NOSIGNAL turns a gone peer into EPIPE instead of SIGPIPE; an interrupted send is retried.
  while ((sent = sendmsg(socket, &header, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  // On a SOCK_SEQPACKET socket, anything short of the whole message is a failure.
  return sent == static_cast<ssize_t>(bytes.size());
}

Received receive_message(int socket, Message& message) {
  message.body.clear();
  message.fds.clear();
  std::string bytes(kMaxMessage, '\0');
  iovec part{bytes.data(), bytes.size()};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  ControlBuffer control{};
  header.msg_control = control.bytes;
  header.msg_controllen = sizeof control.bytes;
  ssize_t got;
  // MSG_CMSG_CLOEXEC marks the received descriptors close-on-exec as they arrive, so a child
  // started meanwhile does not inherit them.
  while ((got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (got < 0) return errno == ECONNRESET ? Received::kEnd : Received::kBroken;
  const bool only_rights = take_descriptors(header, message.fds);
  if (got == 0) return Received::kEnd;
  // A message larger than the buffer, or with more descriptors than the control space holds, is
  // cut and flagged; it is refused and its descriptors closed.
  if (!only_rights || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    message.fds.clear();
    errno = EPROTO;
    return Received::kBroken;
  }
  message.kind = static_cast<Kind>(bytes[0]);
  // got is at least 1 here, so the kind byte exists and the body is the rest.
  message.body.assign(bytes, 1, static_cast<std::size_t>(got) - 1);
  return Received::kMessage;
}

}  // namespace ombrelta::sandbox
