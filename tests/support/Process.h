// Programs run by tests as real processes, with their output, error output and exit status
// captured.
#pragma once

#include <string>
#include <vector>

struct TProgramRun {
  int ExitCode = -1;  // killed by a signal: 128 + its number
  int Signal = 0;     // the signal that killed the program; 0 when it exited
  std::string Out;
  std::string Err;
};

// Runs Argv[0] with the rest of Argv (narrow text: UTF-8 on Windows, as the programs' manifests
// set), Input on its standard input, in WorkingFolder (empty: the test's own), and waits for it
// to end. On POSIX a name without '/' is looked up in PATH, and a program that cannot be started
// exits with 127; under wine a Unix path names the program through drive Z:.
TProgramRun RunProgram(const std::vector<std::string>& Argv, const std::string& Input = {},
                       const std::string& WorkingFolder = {});

// The records of an output: split at End, the last End optional.
std::vector<std::string> SplitRecords(const std::string& Out, char End = '\n');
