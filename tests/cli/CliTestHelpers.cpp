/*
 * Builds the searchfiles-cli command line, runs it through RunProgram, and sorts output whose
 * order is not fixed so it can be compared.
 */
#include "cli/CliTestHelpers.h"

#include <algorithm>

std::vector<std::string> CliArgv(const std::vector<std::string>& Args) {
  std::vector<std::string> Argv{SF_CLI_PROGRAM};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  return Argv;
}

TCliRun RunCli(const std::vector<std::string>& Args, const std::string& Input,
               const std::string& WorkingFolder) {
  return RunProgram(CliArgv(Args), Input, WorkingFolder);
}

std::vector<std::string> SortedCopy(std::vector<std::string> Items) {
  std::sort(Items.begin(), Items.end());
  return Items;
}
