// Helpers of the command-line tests: fixture trees in a temp folder, and runs of the real
// searchfiles-cli program with its output, error output and exit status captured.
#pragma once

#include <string>
#include <vector>

#include "support/TempTree.h"

struct TCliRun {
  int ExitCode = -1;  // killed by a signal: 128 + its number
  int Signal = 0;     // the signal that killed the program; 0 when it exited
  std::string Out;
  std::string Err;
};

// Runs searchfiles-cli with Args (its narrow text: UTF-8 on Windows, as its manifest sets) after
// its name, Input on its standard input, in WorkingFolder
// (empty: the test's own) and waits for it to end.
TCliRun RunCli(const std::vector<std::string>& Args, const std::string& Input = {},
               const std::string& WorkingFolder = {});

// The records of an output: split at End, the last End optional.
std::vector<std::string> SplitRecords(const std::string& Out, char End = '\n');
std::vector<std::string> SortedCopy(std::vector<std::string> Items);
