// Helpers of the command-line tests: fixture trees in a temp folder, and runs of the real
// searchfiles-cli program with its output, error output and exit status captured.
#pragma once

#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempTree.h"

using TCliRun = TProgramRun;

// searchfiles-cli's path, then Args.
std::vector<std::string> CliArgv(const std::vector<std::string>& Args);

// Runs searchfiles-cli with Args (its narrow text: UTF-8 on Windows, as its manifest sets) after
// its name, Input on its standard input, in WorkingFolder
// (empty: the test's own) and waits for it to end.
TCliRun RunCli(const std::vector<std::string>& Args, const std::string& Input = {},
               const std::string& WorkingFolder = {});

std::vector<std::string> SortedCopy(std::vector<std::string> Items);
