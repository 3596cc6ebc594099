// searchfiles-cli: the command-line front end of the search (see CliMain.h and --help).
#include <string>
#include <vector>

#include "cli/CliMain.h"

int main(int argc, char** argv) {
  // Windows hands the arguments over in the ANSI code page: the narrow text the search takes.
  std::vector<std::string> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunSearchFilesCli(Args);
}
