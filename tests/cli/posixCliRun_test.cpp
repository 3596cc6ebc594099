// searchfiles-cli end to end, cases only POSIX systems make: names of any bytes, Ctrl+C
// (SIGINT), a terminal on standard error, sparse files of many gigabytes.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "cli/CliTestHelpers.h"
#include "cli/posixProcessHelpers.h"

namespace {

TEST(PosixCliRunTest, PathsArePrintedWithTheirExactBytes) {
  TTempTree Tree;
  const std::string Latin1 = "caf\xE9.txt";  // not valid UTF-8
  const std::string Broken =
      "bad\xFF\xFE"
      "dir";  // not valid UTF-8
  const std::string Newline = "new\nline";
  Tree.AddFile(Broken + "/" + Latin1, 4);
  Tree.AddFile(Newline + "/x.txt");
  Tree.AddFile(Broken + "/" + Newline + "/" + Latin1);
  const std::vector<std::string> Expected =
      SortedCopy({Tree.Path(Broken + "/" + Latin1), Tree.Path(Newline + "/x.txt"),
                  Tree.Path(Broken + "/" + Newline + "/" + Latin1)});

  TCliRun Run = RunCli({"-0", "-n", Latin1 + ",X.TXT", Tree.RootText()});
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(SortedCopy(SplitRecords(Run.Out, '\0')), Expected);

  Run = RunCli({"--sort=location", "-n", Latin1 + ",X.TXT", Tree.RootText()});
  EXPECT_EQ(Run.Out, Tree.Path(Broken + "/" + Latin1) + "\n" +
                         Tree.Path(Broken + "/" + Newline + "/" + Latin1) + "\n" +
                         Tree.Path(Newline + "/x.txt") + "\n");

  // A root given with such bytes keeps them, and so do the columns of --long.
  Run = RunCli({"--long", "-0", "-n", Latin1, Tree.Path(Broken)});
  EXPECT_EQ(Run.ExitCode, 0);
  std::vector<std::string> Rows;
  for (const std::string& Record : SplitRecords(Run.Out, '\0')) {
    std::vector<std::string> Fields = SplitRecords(Record + "\t", '\t');
    ASSERT_EQ(Fields.size(), 4u) << Record;
    Rows.push_back(Fields[0] + "|" + Fields[1] + "|" + Fields[2]);
  }
  EXPECT_EQ(SortedCopy(Rows),
            SortedCopy({Latin1 + "|" + Tree.Path(Broken) + "|4",
                        Latin1 + "|" + Tree.Path(Broken + "/" + Newline) + "|0"}));

  Run = RunCli({"--missing", "-n", Latin1 + ",\xC3\xA9t\xE9", Tree.RootText()});
  EXPECT_EQ(Run.Out, "\xC3\xA9t\xE9\n");
}

TEST(PosixCliRunTest, SizesBeyondFourGigabytesSortAsNumbers) {
  TTempTree Tree;
  Tree.AddFile("a/big.iso", 5000000000);  // sparse
  Tree.AddFile("b/big.iso", 3000000000);
  Tree.AddFile("c/big.iso", 10);
  TCliRun Run = RunCli({"--sort=size", "-r", "--long", "-n", "big.iso", Tree.RootText()});
  EXPECT_EQ(Run.ExitCode, 0);
  std::vector<std::string> Sizes;
  for (const std::string& Record : SplitRecords(Run.Out)) {
    Sizes.push_back(SplitRecords(Record, '\t').at(2));
  }
  EXPECT_EQ(Sizes, (std::vector<std::string>{"5000000000", "3000000000", "10"}));
}

TEST(PosixCliRunTest, OutputThatCannotBeWrittenIsAnError) {
  TTempTree Tree;
  Tree.AddFile("a/x.txt");
  const int Full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(Full, 0);
  for (const char* Sort : {"--sort=name", "--no-progress"}) {
    TCliProcess Process({Sort, "-n", "x.txt", Tree.RootText()}, "", "", -1, Full);
    TCliRun Run = Process.Finish();
    EXPECT_EQ(Run.ExitCode, 2) << Sort;
    EXPECT_EQ(Run.Err, "searchfiles-cli: cannot write the results: No space left on device\n");
  }
  close(Full);
}

// Ctrl+C while hits are being printed: the program stops the walk, prints every hit found so
// far and exits with 130. Its output is far larger than a pipe holds, so the program is still
// running (printing, or blocked on the full pipe) when the signal comes, whatever the timing;
// what it prints is then a leading part of the full run's output.
TEST(PosixCliRunTest, InterruptPrintsTheHitsSoFarAndExitsWith130) {
  TTempTree Tree;
  const std::string LongName(150, 'f');
  for (int Folder = 0; Folder < 200; ++Folder) {
    for (int File = 0; File < 10; ++File) {
      Tree.AddFile(std::to_string(Folder) + LongName + "/a" + std::to_string(File));
    }
  }
  const std::vector<std::string> Args = {"-n", "a0,a1,a2,a3,a4,a5,a6,a7,a8,a9", Tree.RootText()};
  TCliRun Full = RunCli(Args);
  ASSERT_EQ(Full.ExitCode, 0);
  const std::vector<std::string> AllHits = SplitRecords(Full.Out);
  ASSERT_EQ(AllHits.size(), 2000u);
  ASSERT_GT(Full.Out.size(), 4u * 65536);

  TCliProcess Process(Args, "", "");
  Process.ReadOutputUntil('\n');  // the handler is in place once a hit was printed
  Process.Signal(SIGINT);
  TCliRun Run = Process.Finish();
  EXPECT_EQ(Run.ExitCode, 130);
  EXPECT_EQ(Run.Err, "");
  ASSERT_FALSE(Run.Out.empty());
  EXPECT_EQ(Run.Out.back(), '\n');
  const std::vector<std::string> Printed = SplitRecords(Run.Out);
  ASSERT_LE(Printed.size(), AllHits.size());
  EXPECT_TRUE(std::equal(Printed.begin(), Printed.end(), AllHits.begin()));
  std::cout << "interrupted after " << Printed.size() << " of " << AllHits.size() << " hits\n";
}

// Runs the program with standard error on a terminal and answers what the terminal received.
std::string RunWithTerminal(const std::vector<std::string>& Args, TCliRun& Run) {
  int Master = -1, Slave = -1;
  if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  fcntl(Master, F_SETFD, FD_CLOEXEC);
  std::string Screen;
  std::thread Reader([&] {
    char Buffer[4096];
    ssize_t Got;
    while ((Got = read(Master, Buffer, sizeof Buffer)) > 0)
      Screen.append(Buffer, Got);
  });
  {
    TCliProcess Process(Args, "", "", Slave);
    close(Slave);
    Run = Process.Finish();
  }
  Reader.join();  // the read fails once every descriptor of the terminal's side is closed
  close(Master);
  return Screen;
}

TEST(PosixCliRunTest, ProgressLineOnATerminalIsErasedAtTheEnd) {
  TTempTree Tree;
  Tree.AddFile("a/x.txt");
  Tree.AddFile("b/c/x.txt");
  TCliRun Run;
  std::string Screen = RunWithTerminal({"-n", "x.txt", Tree.RootText()}, Run);
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(SplitRecords(Run.Out).size(), 2u);
  EXPECT_EQ(Screen.rfind("\r[", 0), 0u) << Screen;
  EXPECT_NE(Screen.find(" found"), std::string::npos) << Screen;
  EXPECT_EQ(Screen.find('\n'), std::string::npos) << Screen;
  // Erased: the last thing written is blanks between two carriage returns.
  const std::size_t LastLine = Screen.rfind("\r[");
  ASSERT_NE(LastLine, std::string::npos);
  const std::size_t Length = Screen.find('\r', LastLine + 1) - LastLine - 1;
  std::string Erase(Length + 2, ' ');
  Erase.front() = Erase.back() = '\r';
  EXPECT_EQ(Screen.substr(Screen.size() - Erase.size()), Erase);

  Screen = RunWithTerminal({"--no-progress", "-n", "x.txt", Tree.RootText()}, Run);
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(Screen, "");
}

}  // namespace

namespace {

// Standard error and exit status of searchfiles-cli run with Args, where a folder may be denied.
// Root reads every folder: the program then runs without the capabilities that let it.
TCliRun RunWithoutReadOverride(const std::string& Args) {
  const std::string Command =
      std::string(::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search "
                                   : "") +
      "'" + SF_CLI_PROGRAM + "' " + Args + " 2>&1 >/dev/null";
  TCliRun Run;
  if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
    char Buffer[4096];
    std::size_t Read;
    while ((Read = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
      Run.Err.append(Buffer, Read);
    const int Status = ::pclose(Pipe);
    Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  return Run;
}

TEST(PosixCliRunTest, ShowErrorsTellsOfEachFolderThatCouldNotBeListed) {
  if (::geteuid() == 0 && std::system("setpriv --help >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "root without setpriv cannot be denied a folder";
  TTempTree Tree;
  Tree.AddFile("open/x.txt");
  Tree.AddFile("locked/x.txt");
  ASSERT_EQ(::chmod(Tree.Path("locked").c_str(), 0), 0);
  const std::string Args = "-n x.txt --no-progress '" + Tree.RootText() + "'";
  TCliRun Quiet = RunWithoutReadOverride(Args);
  TCliRun Told = RunWithoutReadOverride("--show-errors " + Args);
  ::chmod(Tree.Path("locked").c_str(), 0755);
  EXPECT_EQ(Quiet.Err, "");
  EXPECT_EQ(Told.Err,
            "searchfiles-cli: cannot list '" + Tree.Path("locked") + "': Permission denied\n");
  // The exit status is that of the search: something was found.
  EXPECT_EQ(Quiet.ExitCode, 0);
  EXPECT_EQ(Told.ExitCode, 0);
}

}  // namespace
