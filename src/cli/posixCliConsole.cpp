// Console services on POSIX systems.
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "cli/CliConsole.h"
#include "platform/SystemError.h"

namespace {

// Shared with the signal handler: lock-free atomics are async-signal-safe. The handler runs on
// the main thread (TThreadsStartedWithoutInterrupts keeps it from the search's threads), the
// one that writes the output, so it sees OutputInFlight as that thread last set it.
std::atomic<bool> Interrupted{false};
std::atomic<bool> OutputInFlight{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int ExitInterrupted = 130;

extern "C" void OnInterrupt(int) {
  if (Interrupted.exchange(true) && !OutputInFlight.load()) _exit(ExitInterrupted);
}

// Marks the records being written for the handler: ending the program then would cut one.
class TOutputInFlight {
 public:
  TOutputInFlight() { OutputInFlight.store(true); }
  ~TOutputInFlight() { OutputInFlight.store(false); }
  TOutputInFlight(const TOutputInFlight&) = delete;
  TOutputInFlight& operator=(const TOutputInFlight&) = delete;
};

// True when a write to Fd would not wait (a pipe has room for PIPE_BUF bytes; a file always).
bool HasRoom(int Fd) {
  pollfd Output{Fd, POLLOUT, 0};
  return poll(&Output, 1, 0) == 1 && (Output.revents & POLLOUT) != 0;
}

sigset_t InterruptSet() {
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, SIGINT);
  return Set;
}

}  // namespace

TConsoleSession::TConsoleSession() {
  (void)FComInitialized;
}

TConsoleSession::~TConsoleSession() = default;

std::vector<std::string> ProgramArguments(int Count, char** Values) {
  return std::vector<std::string>(Values + (Count > 0 ? 1 : 0), Values + Count);
}

bool IsTerminal(int Stream) {
  return isatty(Stream == 2 ? STDERR_FILENO : STDOUT_FILENO) == 1;
}

bool WriteStandardStream(int Stream, const char* Data, std::size_t Size, std::string& Error) {
  const int Fd = Stream == 2 ? STDERR_FILENO : STDOUT_FILENO;
  while (Size > 0) {
    ssize_t Written = write(Fd, Data, Size);
    if (Written < 0) {
      if (errno == EINTR) continue;
      Error = ErrnoText(errno);
      return false;
    }
    Data += Written;
    Size -= static_cast<std::size_t>(Written);
  }
  return true;
}

bool WriteOutputRecords(const char* Data, std::span<const std::size_t> Ends, std::size_t& Written,
                        std::string& Error) {
  TOutputInFlight InFlight;
  Written = 0;
  std::size_t Stop = Ends.empty() ? 0 : Ends.back();
  bool Stopping = false;
  std::size_t Record = 0;  // the first record not wholly written
  for (;;) {
    // Once the flag is up, the output ends where it is when that falls between records, or
    // else with the end of the record it has reached into.
    if (!Stopping && InterruptRequested()) {
      Stopping = true;
      const std::size_t RecordStart = Record == 0 ? 0 : Ends[Record - 1];
      Stop = Written == RecordStart ? Written : Ends[Record];
    }
    if (Written >= Stop) return true;
    // While standard output has room, whole records of at most PIPE_BUF bytes go at a time (a
    // longer record alone): a pipe with room takes such a write whole at once. Without room
    // the write waits, and only the record being written goes: whatever ends the wait, an
    // interrupt breaking it off or the reader making room, no other record is begun with it.
    std::size_t PieceEnd = Ends[Record];
    if (HasRoom(STDOUT_FILENO)) {
      for (std::size_t Next = Record + 1; Next < Ends.size() && Ends[Next] - Written <= PIPE_BUF;
           ++Next)
        PieceEnd = Ends[Next];
    }
    PieceEnd = std::min(PieceEnd, Stop);
    // The handler is set without SA_RESTART: a write that waits is broken off by an interrupt,
    // failing with EINTR when it wrote nothing, or answering the part it wrote.
    const ssize_t Count = write(STDOUT_FILENO, Data + Written, PieceEnd - Written);
    if (Count < 0) {
      if (errno == EINTR) continue;
      Error = ErrnoText(errno);
      return false;
    }
    Written += static_cast<std::size_t>(Count);
    while (Record < Ends.size() && Ends[Record] <= Written)
      ++Record;
  }
}

void InstallInterruptHandler() {
  struct sigaction Current {};
  if (sigaction(SIGINT, nullptr, &Current) != 0) return;
  // Started with SIGINT ignored (as a background job of a script is): it stays ignored.
  if ((Current.sa_flags & SA_SIGINFO) == 0 && Current.sa_handler == SIG_IGN) return;
  struct sigaction Action {};
  Action.sa_handler = OnInterrupt;
  sigemptyset(&Action.sa_mask);
  // Neither SA_RESTART, so that the interrupt breaks off a write that waits, nor SA_RESETHAND:
  // the default action of a later SIGINT could end the program in the middle of a record.
  Action.sa_flags = 0;
  sigaction(SIGINT, &Action, nullptr);
}

bool InterruptRequested() {
  return Interrupted.load();
}

bool TakeInterruptRequest() {
  return Interrupted.exchange(false);
}

TThreadsStartedWithoutInterrupts::TThreadsStartedWithoutInterrupts() {
  const sigset_t Set = InterruptSet();
  sigset_t Before;
  sigemptyset(&Before);
  pthread_sigmask(SIG_BLOCK, &Set, &Before);
  FWasHeld = sigismember(&Before, SIGINT) == 1;
}

TThreadsStartedWithoutInterrupts::~TThreadsStartedWithoutInterrupts() {
  if (FWasHeld) return;
  const sigset_t Set = InterruptSet();
  pthread_sigmask(SIG_UNBLOCK, &Set, nullptr);
}
