// Console services on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "cli/CliConsole.h"

namespace {

// Written by the signal handler: a lock-free atomic is async-signal-safe.
std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  Interrupted.store(true, std::memory_order_relaxed);
}

}  // namespace

TConsoleSession::TConsoleSession() {
  (void)FComInitialized;
}

TConsoleSession::~TConsoleSession() = default;

bool IsTerminal(int Stream) {
  return isatty(Stream == 2 ? STDERR_FILENO : STDOUT_FILENO) == 1;
}

bool WriteStandardStream(int Stream, const char* Data, std::size_t Size, std::string& Error) {
  const int Fd = Stream == 2 ? STDERR_FILENO : STDOUT_FILENO;
  while (Size > 0) {
    ssize_t Written = write(Fd, Data, Size);
    if (Written < 0) {
      if (errno == EINTR) continue;
      Error = std::strerror(errno);
      return false;
    }
    Data += Written;
    Size -= static_cast<std::size_t>(Written);
  }
  return true;
}

void InstallInterruptHandler() {
  struct sigaction Action {};
  Action.sa_handler = OnInterrupt;
  sigemptyset(&Action.sa_mask);
  // The handler is reset to the default action once it has run: a second Ctrl+C ends the
  // program at once, should the first one take too long.
  Action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &Action, nullptr);
}

void RestoreInterruptDefault() {
  signal(SIGINT, SIG_DFL);
}

bool InterruptRequested() {
  return Interrupted.load(std::memory_order_relaxed);
}
