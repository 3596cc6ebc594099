// A running searchfiles-cli on POSIX systems, for the cases that act on it while it runs
// (signals) or give it a terminal.
#pragma once

#include <string>
#include <vector>

#include "cli/CliTestHelpers.h"
#include "support/posixProcess.h"

// The program with Args after its name, in WorkingFolder (empty: the test's own); the other
// arguments are TChildProcess's.
class TCliProcess : public TChildProcess {
 public:
  TCliProcess(const std::vector<std::string>& Args, const std::string& Input,
              const std::string& WorkingFolder, int ErrorFd = -1, int OutputFd = -1,
              bool KeepInputOpen = false, bool IgnoreInterrupt = false)
      : TChildProcess(CliArgv(Args), Input, Options(WorkingFolder, IgnoreInterrupt), ErrorFd,
                      OutputFd, KeepInputOpen) {}

 private:
  static TSpawnOptions Options(const std::string& WorkingFolder, bool IgnoreInterrupt) {
    TSpawnOptions Result;
    Result.WorkingFolder = WorkingFolder;
    Result.IgnoreInterrupt = IgnoreInterrupt;
    return Result;
  }
};
