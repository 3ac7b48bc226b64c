/*
 * Wraps poll, read and write so that callers see neither partial writes nor interrupted ones, and
 * learn from one value why a wait ended.
 */
#include "platform/terminal/fd_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace kalendrix {

Wake WaitReadable(int fd, int wake_fd, int timeout_ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const nfds_t count = wake_fd >= 0 ? 2 : 1;
  const int ready = poll(fds, count, timeout_ms);
  if (ready < 0) return errno == EINTR ? Wake::kEvent : Wake::kInput;
  if (ready == 0) return Wake::kTimeout;
  if (count == 2 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    // Reads until nothing is left, so `wake_fd` must be non-blocking or this would hang once it is
    // empty.
    while (read(wake_fd, drain, sizeof drain) > 0) {
    }
    // Input wins when both descriptors are ready.
    if (fds[0].revents == 0) return Wake::kEvent;
  }
  return fds[0].revents != 0 ? Wake::kInput : Wake::kEvent;
}

void TakeStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as every lower one is open.
    const int opened = open("/dev/null", O_RDONLY);
    // If open returned `fd` itself, it is already in place and must stay open.
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // Sleeps until there is room instead of spinning; an error shows up at the next write.
      pollfd out = {fd, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace kalendrix
