#include "support/posixProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

void ClosePipe(int& Fd) {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

// Appends what one read gives; false at the end of the stream (or on an error: a pty's master
// answers EIO once the program has closed its side).
bool ReadSome(int Fd, std::string& Into) {
  char Buffer[65536];
  for (;;) {
    ssize_t Got = read(Fd, Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;
    Into.append(Buffer, static_cast<std::size_t>(Got));
    return true;
  }
}

}  // namespace

pid_t SpawnProcess(const std::vector<std::string>& Argv, int InFd, int OutFd, int ErrFd,
                   const TSpawnOptions& Options) {
  // Everything the child needs is made before fork: after it only async-signal-safe calls.
  std::vector<std::string> Args = Argv;
  std::vector<char*> Pointers;
  for (std::string& Arg : Args)
    Pointers.push_back(Arg.data());
  Pointers.push_back(nullptr);
  const pid_t Parent = ::getpid();
  // A program that ends before reading its input must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t Pid = ::fork();
  if (Pid < 0) throw std::runtime_error("fork failed");
  if (Pid != 0) return Pid;
  if (Options.EndWithTest && (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != Parent))
    _exit(127);
  const int In = InFd >= 0 ? InFd : ::open("/dev/null", O_RDONLY);
  if (In < 0 || ::dup2(In, 0) < 0 || ::dup2(OutFd, 1) < 0 || ::dup2(ErrFd, 2) < 0) _exit(127);
  for (int Fd : {In, OutFd, ErrFd}) {
    if (Fd > 2) ::close(Fd);
  }
  ::signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored across exec
  ::signal(SIGINT, Options.IgnoreInterrupt ? SIG_IGN : SIG_DFL);
  if (!Options.WorkingFolder.empty() && ::chdir(Options.WorkingFolder.c_str()) != 0) _exit(127);
  ::execvp(Pointers[0], Pointers.data());
  _exit(127);
}

int ExitCodeOf(int Status) {
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

TChildProcess::TChildProcess(const std::vector<std::string>& Argv, const std::string& Input,
                             const TSpawnOptions& Options, int ErrorFd, int OutputFd,
                             bool KeepInputOpen) {
  int In[2] = {-1, -1}, Out[2] = {-1, -1}, Err[2] = {-1, -1};
  const auto CloseAll = [&] {
    for (int Fd : {In[0], In[1], Out[0], Out[1], Err[0], Err[1]}) {
      if (Fd >= 0) ::close(Fd);
    }
  };
  // Close-on-exec: the child keeps only the ends made its standard streams.
  if (::pipe2(In, O_CLOEXEC) != 0 || (OutputFd < 0 && ::pipe2(Out, O_CLOEXEC) != 0) ||
      (ErrorFd < 0 && ::pipe2(Err, O_CLOEXEC) != 0)) {
    CloseAll();
    throw std::runtime_error("pipe failed");
  }
  try {
    FPid = SpawnProcess(Argv, In[0], OutputFd >= 0 ? OutputFd : Out[1],
                        ErrorFd >= 0 ? ErrorFd : Err[1], Options);
  } catch (...) {
    CloseAll();
    throw;
  }
  ::close(In[0]);
  if (Out[1] >= 0) ::close(Out[1]);
  if (Err[1] >= 0) ::close(Err[1]);
  FOut = Out[0];
  FErr = Err[0];
  // The child reads its input before it writes much, so writing it all first cannot deadlock.
  const char* Data = Input.data();
  std::size_t Left = Input.size();
  while (Left > 0) {
    const ssize_t Written = ::write(In[1], Data, Left);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) break;
    Data += Written;
    Left -= static_cast<std::size_t>(Written);
  }
  FIn = In[1];
  if (!KeepInputOpen) CloseInput();
}

TChildProcess::~TChildProcess() {
  ClosePipe(FIn);
  ClosePipe(FOut);
  ClosePipe(FErr);
  if (FPid > 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
}

void TChildProcess::ReadOutputUntil(char Marker) {
  while (FOut >= 0 && FRun.Out.find(Marker) == std::string::npos) {
    if (!ReadSome(FOut, FRun.Out)) ClosePipe(FOut);
  }
}

void TChildProcess::Signal(int Number) {
  kill(FPid, Number);
}

bool TChildProcess::WaitUntilWaitingToWrite() const {
  // The file names the system call its thread is blocked in, and its arguments; "running" (or
  // another call) otherwise.
  const std::string Path = "/proc/" + std::to_string(FPid) + "/syscall";
  const std::string WriteToOutput = std::to_string(SYS_write) + " 0x1 ";
  while (IsRunning()) {
    std::ifstream File(Path);
    std::string Line;
    if (!std::getline(File, Line)) return false;
    if (Line.rfind(WriteToOutput, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool TChildProcess::WaitUntilTaken(int Number) const {
  const std::string Path = "/proc/" + std::to_string(FPid) + "/status";
  const unsigned long long Bit = 1ull << (Number - 1);
  while (IsRunning()) {
    std::ifstream File(Path);
    std::string Line;
    bool Pending = false;
    int Fields = 0;
    // SigPnd: pending for the main thread; ShdPnd: pending for the process.
    while (std::getline(File, Line)) {
      if (Line.rfind("SigPnd:", 0) != 0 && Line.rfind("ShdPnd:", 0) != 0) continue;
      ++Fields;
      if (std::stoull(Line.substr(7), nullptr, 16) & Bit) Pending = true;
    }
    if (Fields != 2) return false;  // gone, or a system that does not tell
    if (!Pending) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;  // ended: nothing left to take
}

std::size_t TChildProcess::OutputWaiting() const {
  int Waiting = 0;
  if (FOut < 0 || ioctl(FOut, FIONREAD, &Waiting) != 0) return 0;
  return static_cast<std::size_t>(Waiting);
}

void TChildProcess::CloseInput() {
  ClosePipe(FIn);
}

bool TChildProcess::IsRunning() const {
  siginfo_t Info{};
  // WNOWAIT leaves an ended program to Finish, which reaps it.
  if (waitid(P_PID, static_cast<id_t>(FPid), &Info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return Info.si_pid == 0;
}

TProgramRun TChildProcess::Finish() {
  CloseInput();
  while (FOut >= 0 || FErr >= 0) {
    pollfd Fds[2];
    nfds_t Count = 0;
    if (FOut >= 0) Fds[Count++] = {FOut, POLLIN, 0};
    if (FErr >= 0) Fds[Count++] = {FErr, POLLIN, 0};
    if (poll(Fds, Count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t I = 0; I < Count; ++I) {
      if (Fds[I].revents == 0) continue;
      const bool IsOut = Fds[I].fd == FOut;
      if (!ReadSome(Fds[I].fd, IsOut ? FRun.Out : FRun.Err)) ClosePipe(IsOut ? FOut : FErr);
    }
  }
  int Status = 0;
  while (waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
  }
  FPid = -1;
  FRun.ExitCode = ExitCodeOf(Status);
  FRun.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
  return FRun;
}

TProgramRun RunProgram(const std::vector<std::string>& Argv, const std::string& Input,
                       const std::string& WorkingFolder) {
  TSpawnOptions Options;
  Options.WorkingFolder = WorkingFolder;
  TChildProcess Process(Argv, Input, Options);
  return Process.Finish();
}
