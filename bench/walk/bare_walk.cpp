// bare_walk [-jN] ROOT...: the baseline for the walk benchmark (bench/walk.sh): the bare walk
// of BareWalk.h over every ROOT, on N threads with -jN. Prints the counts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BareWalk.h"

int main(int argc, char** argv) {
  int First = 1;
  int Threads = 1;
  if (argc > 1 && std::strncmp(argv[1], "-j", 2) == 0) {
    Threads = std::atoi(argv[1] + 2);
    First = 2;
  }
  if (argc <= First || Threads < 1) {
    std::fprintf(stderr, "usage: bare_walk [-jN] ROOT...\n");
    return 2;
  }
  const TBareCount Count = BareWalk(std::vector<std::string>(argv + First, argv + argc), Threads);
  std::printf("%llu entries in %llu folders\n", static_cast<unsigned long long>(Count.Entries),
              static_cast<unsigned long long>(Count.Folders));
  return 0;
}
