// searchfiles-cli: the command-line front end of the search (see CliMain.h and --help).
#include <string>
#include <vector>

#include "cli/CliConsole.h"
#include "cli/CliMain.h"

int main(int argc, char** argv) {
  std::vector<std::string> Args = ProgramArguments(argc, argv);
  return RunSearchFilesCli(Args);
}
