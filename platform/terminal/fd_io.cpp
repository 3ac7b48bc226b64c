/*
 * Waits on descriptors with poll and writes to them until all bytes have gone, the descriptor
 * fails or a time limit passes. Both writers carry on after a partial write or a signal, and poll
 * for room when a write gives EAGAIN. The limited writer takes a pointer and a size and allocates
 * nothing, as it may run in a signal handler.
 */
#include "platform/terminal/fd_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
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
    // The loop ends only when a read gives nothing or fails, so wake_fd must be non-blocking: a
    // blocking pipe would hang here once it was empty.
    while (read(wake_fd, drain, sizeof drain) > 0) {
    }
    if (fds[0].revents == 0) return Wake::kEvent;
  }
  // Input wins when both descriptors are ready. The wake bytes are gone by then, so a caller must
  // not expect a kEvent for each signal.
  return fds[0].revents != 0 ? Wake::kInput : Wake::kEvent;
}

bool HungUp(int fd) {
  if (fd < 0) return false;
  // No events are asked for, as poll reports POLLHUP regardless; the zero timeout makes this a
  // look without a wait.
  pollfd look = {fd, 0, 0};
  return poll(&look, 1, 0) == 1 && (look.revents & POLLHUP) != 0;
}

void TakeStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as every lower one is open.
    const int opened = open("/dev/null", O_RDONLY);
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
      pollfd out = {fd, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      // errno may still hold what an earlier call left there.
      if (n == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

namespace {

// Milliseconds of the monotonic clock; clock_gettime is safe in a signal
// handler, where std::chrono promises nothing.
long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool WriteAllWithin(int fd, const char* bytes, int size, int limit_ms) {
  if (size <= 0) return true;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // One deadline covers all the writes, so partial progress does not extend it: with a limit of
  // 500 ms, a wait that starts after 300 ms gets at most 200.
  const long long end = NowMs() + limit_ms;
  bool failed = false;
  while (size > 0 && !failed) {
    const ssize_t n = write(fd, bytes, static_cast<std::size_t>(size));
    if (n > 0) {
      bytes += n;
      size -= static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      const long long left = end - NowMs();
      if (left <= 0) break;
      pollfd out = {fd, POLLOUT, 0};
      poll(&out, 1, static_cast<int>(left));
      continue;
    }
    if (n == 0) errno = EIO;
    failed = true;
  }
  // Restoring the flags could overwrite the errno of the failed write. The flags belong to the
  // open file description, so processes that share the terminal would otherwise be left with
  // non-blocking mode.
  const int saved_errno = errno;
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
  errno = saved_errno;
  return size == 0;
}

}  // namespace kalendrix
