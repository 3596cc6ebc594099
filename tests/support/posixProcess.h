// A child process on POSIX systems, for the cases that act on a program while it runs (signals,
// a terminal, a full pipe) or keep one running beside the test (a FUSE file system).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/Process.h"

struct TSpawnOptions {
  std::string WorkingFolder;     // empty: the test's own
  bool IgnoreInterrupt = false;  // SIGINT ignored, as a shell starts a background job of a script
  bool EndWithTest = false;      // SIGTERM to the child when the test program ends, however
};

// Starts Argv (a name without '/' looked up in PATH) with InFd, OutFd and ErrFd as its standard
// streams; the caller keeps and closes its own descriptors. A child that cannot be started
// exits with 127.
pid_t SpawnProcess(const std::vector<std::string>& Argv, int InFd, int OutFd, int ErrFd,
                   const TSpawnOptions& Options = {});

// The exit code of a wait status: killed by a signal, 128 + its number.
int ExitCodeOf(int Status);

class TChildProcess {
 public:
  // Starts Argv. Its standard input gets Input and then its end, or stays open after Input when
  // KeepInputOpen (until CloseInput or Finish); standard output and error are pipes, or OutputFd
  // and ErrorFd when those are >= 0 (the caller keeps and closes its own descriptors). Writing
  // Input waits until the program has read all but what the pipe holds.
  TChildProcess(const std::vector<std::string>& Argv, const std::string& Input,
                const TSpawnOptions& Options = {}, int ErrorFd = -1, int OutputFd = -1,
                bool KeepInputOpen = false);
  // Kills and reaps a program still running.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Reads standard output until what was read holds Marker, or until its end. What was read
  // stays part of the output that Finish answers.
  void ReadOutputUntil(char Marker);
  void Signal(int Number);
  // Waits until the program (its main thread) waits in a write to its standard output: the
  // pipe is full. False when the program ended first, or when the system does not tell
  // (/proc/PID/syscall cannot be read).
  bool WaitUntilWaitingToWrite() const;
  // Waits until no signal Number sent to the program is pending any more: it has been taken (or
  // discarded, when ignored), or the program has ended. False when the system does not tell
  // (/proc/PID/status).
  bool WaitUntilTaken(int Number) const;
  // The bytes the program has written to its standard output pipe that have not been read.
  std::size_t OutputWaiting() const;
  void CloseInput();
  // True while the program has not ended (it is not reaped).
  bool IsRunning() const;
  pid_t Pid() const { return FPid; }
  // Reads standard output and error to their ends and waits for the program.
  TProgramRun Finish();

 private:
  pid_t FPid = -1;
  int FIn = -1;
  int FOut = -1;
  int FErr = -1;
  TProgramRun FRun;
};
