// The interrupt handling of searchfiles-cli on POSIX systems, each case in a child process of
// its own (a death test), since it changes the process's SIGINT disposition for good.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/CliConsole.h"

namespace {

class PosixCliConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

bool InterruptIgnored() {
  struct sigaction Current {};
  sigaction(SIGINT, nullptr, &Current);
  return (Current.sa_flags & SA_SIGINFO) == 0 && Current.sa_handler == SIG_IGN;
}

// The first interrupt only raises the flag; one that comes while it is raised, with no record
// being written, ends the program at once with the status of an interrupted run.
TEST_F(PosixCliConsoleTest, ASecondInterruptBetweenRecordsEndsTheProgramWith130) {
  EXPECT_EXIT(
      {
        InstallInterruptHandler();
        raise(SIGINT);
        if (!InterruptRequested()) _exit(1);
        // Taken: the next one raises the flag again, and only the one after it ends the program.
        if (!TakeInterruptRequest()) _exit(2);
        raise(SIGINT);
        if (!InterruptRequested()) _exit(3);
        raise(SIGINT);
        _exit(4);
      },
      ::testing::ExitedWithCode(130), "");
}

// A process started with SIGINT ignored (a background job of a script) keeps ignoring it.
TEST_F(PosixCliConsoleTest, AnInheritedIgnoredInterruptStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGINT, SIG_IGN);
        InstallInterruptHandler();
        raise(SIGINT);
        raise(SIGINT);
        _exit(InterruptIgnored() && !InterruptRequested() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
