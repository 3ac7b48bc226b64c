// Waiting on and writing to the back-end's file descriptors: until input is
// readable or a signal has an event for the program, and until every byte
// of a write has gone, whatever the descriptor's mode.
#pragma once

#include <string_view>

namespace kalendrix {

enum class Wake { kInput, kTimeout, kEvent };

// Waits until `fd` is readable (kInput; also when it has failed, so that the
// read reports it), `timeout_ms` passes (kTimeout; -1 waits for ever), or a
// signal arrives or writes to `wake_fd` (kEvent). `fd` and `wake_fd` may be
// -1 for none; what `wake_fd` holds is drained.
Wake WaitReadable(int fd, int wake_fd, int timeout_ms);

// Whether the terminal on `fd` has hung up (its reads see the end, its
// writes fail with EIO); false for -1.
bool HungUp(int fd);

// Opens /dev/null on each of descriptors 0-2 that is closed, so that no
// descriptor the process opens later becomes a standard stream by chance.
// A closed standard input reads as empty; a closed standard output or error
// is opened for reading only, so that writes to it still fail (EBADF) as on
// the closed descriptor, and the failure can be reported. To be called
// before anything opens a descriptor.
void TakeStandardDescriptors();

// Writes all of `bytes`, waiting where a non-blocking descriptor is full;
// false when the descriptor fails for good, with errno saying why (EIO for
// a write that took no byte and gave no reason).
bool WriteAll(int fd, std::string_view bytes);

// How long an end of the run waits for the terminal to take its last bytes.
// A terminal that has stopped reading (frozen, held by XOFF, behind a stalled
// link) must not keep the process from ending.
inline constexpr int kEndWriteLimitMs = 500;

// Writes what of `bytes` the descriptor takes within `limit_ms` in all, never
// waiting longer: the descriptor is switched to non-blocking for the write
// and back to its flags after it. True when every byte went. Safe to call in
// a signal handler.
bool WriteAllWithin(int fd, const char* bytes, int size, int limit_ms);
inline bool WriteAllWithin(int fd, std::string_view bytes, int limit_ms) {
  return WriteAllWithin(fd, bytes.data(), static_cast<int>(bytes.size()),
                        limit_ms);
}

}  // namespace kalendrix
