// searchfiles-cli end to end, cases only POSIX systems make: names of any bytes, Ctrl+C
// (SIGINT), a terminal on standard error, sparse files of many gigabytes.
#include <fcntl.h>
#include <limits.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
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
  Tree.File(Broken + "/" + Latin1, 4);
  Tree.File(Newline + "/x.txt");
  Tree.File(Broken + "/" + Newline + "/" + Latin1);
  const std::vector<std::string> Expected =
      SortedCopy({Tree.Bytes(Broken + "/" + Latin1), Tree.Bytes(Newline + "/x.txt"),
                  Tree.Bytes(Broken + "/" + Newline + "/" + Latin1)});

  TCliRun Run = RunCli({"-0", "-n", Latin1 + ",X.TXT", Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(SortedCopy(SplitRecords(Run.Out, '\0')), Expected);

  Run = RunCli({"--sort=location", "-n", Latin1 + ",X.TXT", Tree.Bytes()});
  EXPECT_EQ(Run.Out, Tree.Bytes(Broken + "/" + Latin1) + "\n" +
                         Tree.Bytes(Broken + "/" + Newline + "/" + Latin1) + "\n" +
                         Tree.Bytes(Newline + "/x.txt") + "\n");

  // A root given with such bytes keeps them, and so do the columns of --long.
  Run = RunCli({"--long", "-0", "-n", Latin1, Tree.Bytes(Broken)});
  EXPECT_EQ(Run.ExitCode, 0);
  std::vector<std::string> Rows;
  for (const std::string& Record : SplitRecords(Run.Out, '\0')) {
    std::vector<std::string> Fields = SplitRecords(Record + "\t", '\t');
    ASSERT_EQ(Fields.size(), 4u) << Record;
    Rows.push_back(Fields[0] + "|" + Fields[1] + "|" + Fields[2]);
  }
  // A line feed in a field of --long is written as \n, also with -0.
  EXPECT_EQ(SortedCopy(Rows),
            SortedCopy({Latin1 + "|" + Tree.Bytes(Broken) + "|4",
                        Latin1 + "|" + Tree.Bytes(Broken + "/new\\nline") + "|0"}));

  Run = RunCli({"--missing", "-n", Latin1 + ",\xC3\xA9t\xE9", Tree.Bytes()});
  EXPECT_EQ(Run.Out, "\xC3\xA9t\xE9\n");
}

TEST(PosixCliRunTest, SizesBeyondFourGigabytesSortAsNumbers) {
  TTempTree Tree;
  Tree.File("a/big.iso", 5000000000);  // sparse
  Tree.File("b/big.iso", 3000000000);
  Tree.File("c/big.iso", 10);
  TCliRun Run = RunCli({"--sort=size", "-r", "--long", "-n", "big.iso", Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0);
  std::vector<std::string> Sizes;
  for (const std::string& Record : SplitRecords(Run.Out)) {
    Sizes.push_back(SplitRecords(Record, '\t').at(2));
  }
  EXPECT_EQ(Sizes, (std::vector<std::string>{"5000000000", "3000000000", "10"}));
}

TEST(PosixCliRunTest, OutputThatCannotBeWrittenIsAnError) {
  TTempTree Tree;
  Tree.File("a/x.txt");
  const int Full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(Full, 0);
  for (const char* Sort : {"--sort=name", "--no-progress"}) {
    TCliProcess Process({Sort, "-n", "x.txt", Tree.Bytes()}, "", "", -1, Full);
    TCliRun Run = Process.Finish();
    EXPECT_EQ(Run.ExitCode, 2) << Sort;
    EXPECT_EQ(Run.Err, "searchfiles-cli: cannot write the results: No space left on device\n");
  }
  close(Full);
}

TEST(PosixCliRunTest, LongFieldsWithTabsAndLineFeedsStayOneRecordOfFourFields) {
  TTempTree Tree;
  Tree.File("tab\tfolder/x.txt", 2);
  Tree.File("line\nfolder/back\\slash/x.txt");
  TCliRun Run = RunCli({"--long", "--sort=location", "-n", "x.txt", Tree.Bytes()});
  EXPECT_EQ(Run.ExitCode, 0);
  const std::vector<std::string> Records = SplitRecords(Run.Out);
  ASSERT_EQ(Records.size(), 2u) << Run.Out;
  std::vector<std::string> Folders;
  for (const std::string& Record : Records) {
    std::vector<std::string> Fields = SplitRecords(Record + "\t", '\t');
    ASSERT_EQ(Fields.size(), 4u) << Record;
    Folders.push_back(Fields[1]);
  }
  EXPECT_EQ(Folders, (std::vector<std::string>{Tree.Bytes("line\\nfolder/back\\\\slash"),
                                               Tree.Bytes("tab\\tfolder")}));
  // The plain output stays exact.
  Run = RunCli({"-0", "--sort=location", "-n", "x.txt", Tree.Bytes()});
  EXPECT_EQ(SplitRecords(Run.Out, '\0'),
            (std::vector<std::string>{Tree.Bytes("line\nfolder/back\\slash/x.txt"),
                                      Tree.Bytes("tab\tfolder/x.txt")}));
}

TEST(PosixCliRunTest, AFolderNameWithALineBreakShowsOnOneLine) {
  TCliRun Run = RunCli({"-n", "a", "/nowhere/new\nline"});
  EXPECT_EQ(Run.ExitCode, 2);
  EXPECT_EQ(Run.Err, "searchfiles-cli: no folder to search: '/nowhere/new?line' does not exist\n");
}

TEST(PosixCliRunTest, HelpAndVersionThatCannotBeWrittenAreErrors) {
  const int Full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(Full, 0);
  for (const char* Option : {"--help", "--version"}) {
    TCliProcess Process({Option}, "", "", -1, Full);
    TCliRun Run = Process.Finish();
    EXPECT_EQ(Run.ExitCode, 2) << Option;
    EXPECT_EQ(Run.Err, std::string("searchfiles-cli: cannot write the ") +
                           (Option == std::string("--help") ? "help text" : "version") +
                           ": No space left on device\n");
  }
  close(Full);
}

// Names files too large for a names text, or endless, are refused after reading just past the
// limit: never read to their end nor held whole.
TEST(PosixCliRunTest, HugeOrEndlessNamesFilesAreRefused) {
  TTempTree Tree;
  const std::string Big = (Tree.Root() / "big.txt").string();
  {
    std::ofstream Out(Big, std::ios::binary);
    const std::string Line = "name-of-a-file.txt\n";
    for (std::size_t Written = 0; Written <= (40u << 20); Written += Line.size())
      Out << Line;
  }
  for (const std::string& File : {Big, std::string("/dev/zero")}) {
    TCliRun Run = RunCli({"-f", File, Tree.Bytes()});
    EXPECT_EQ(Run.ExitCode, 2) << File;
    EXPECT_EQ(Run.Err, "searchfiles-cli: cannot read names file '" + File +
                           "': it is larger than 32 MiB, the limit of a names text (see --help)\n");
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif

// Runs the program with at most Bytes of address space and answers how it ended.
TCliRun RunCliWithMemoryLimit(const std::vector<std::string>& Args, rlim_t Bytes) {
  std::vector<std::string> Argv{SF_CLI_PROGRAM};
  Argv.insert(Argv.end(), Args.begin(), Args.end());
  std::vector<char*> Pointers;
  for (std::string& Arg : Argv)
    Pointers.push_back(Arg.data());
  Pointers.push_back(nullptr);
  int Err[2];
  if (pipe(Err) != 0) return {};
  const pid_t Pid = fork();
  if (Pid == 0) {
    dup2(Err[1], 2);
    close(Err[0]);
    close(Err[1]);
    const int Null = open("/dev/null", O_WRONLY);
    dup2(Null, 1);
    const rlimit Limit{Bytes, Bytes};
    setrlimit(RLIMIT_AS, &Limit);
    execv(Pointers[0], Pointers.data());
    _exit(127);
  }
  close(Err[1]);
  TCliRun Run;
  char Buffer[4096];
  ssize_t Got;
  while ((Got = read(Err[0], Buffer, sizeof Buffer)) > 0)
    Run.Err.append(Buffer, static_cast<std::size_t>(Got));
  close(Err[0]);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  Run.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
  return Run;
}

// A names text within the limit whose name set does not fit the memory there is: a one-line
// message and exit status 2, never an abort.
TEST(PosixCliRunTest, RunningOutOfMemoryIsAMessage) {
  if (UnderSanitizer)
    GTEST_SKIP() << "the sanitizers reserve more address space than a limit leaves";
  TTempTree Tree;
  const std::string Names = (Tree.Root() / "names.txt").string();
  {
    std::ofstream Out(Names, std::ios::binary);
    for (int Number = 0; Number < 2500000; ++Number)
      Out << "n" << Number << "\n";
  }
  // What the program needs to start: the smallest limit that runs --version, found by halving.
  rlim_t Low = 1 << 20, High = rlim_t{4} << 30;
  if (RunCliWithMemoryLimit({"--version"}, High).ExitCode != 0) GTEST_SKIP() << "no limit works";
  while (High - Low > (rlim_t{4} << 20)) {
    const rlim_t Middle = Low + (High - Low) / 2;
    (RunCliWithMemoryLimit({"--version"}, Middle).ExitCode == 0 ? High : Low) = Middle;
  }
  // Far less than the names need (some hundred megabytes), enough for a worker thread's stack.
  TCliRun Run = RunCliWithMemoryLimit({"-f", Names, Tree.Bytes()}, High + (rlim_t{64} << 20));
  EXPECT_EQ(Run.Signal, 0);
  EXPECT_EQ(Run.ExitCode, 2);
  EXPECT_EQ(Run.Err, "searchfiles-cli: out of memory\n");
}

// Ctrl+C before the walk runs ends the program at once, by the signal's own action, as no step
// before the walk looks at the flag the handler raises; once the walk runs, the handler stops it
// and the program exits with 130. Either way it prints nothing. Two moments before the walk:
// while the names are still being read (standard input left open, so the program waits in its
// read), and right after their end, while half a million names are parsed and put into the set
// (the set is built where the search's threads are started, with the signal held back: it ends
// the program as soon as they are).
TEST(PosixCliRunTest, InterruptBeforeTheWalkEndsTheProgramAtOnce) {
  TTempTree Tree;
  std::string Names;
  for (int Number = 0; Number < 500000; ++Number)
    Names += "name" + std::to_string(Number) + "\n";
  for (const bool WhileReading : {true, false}) {
    SCOPED_TRACE(WhileReading ? "while the names are read" : "while the name set is built");
    TCliProcess Process({"-f", "-", Tree.Bytes()}, Names, "", -1, -1, WhileReading);
    if (!WhileReading) Process.CloseInput();
    // Only a machine that stalls this test for the whole parse lets the program end first.
    if (!Process.IsRunning()) GTEST_SKIP() << "the program ended before the interrupt was sent";
    const auto Sent = std::chrono::steady_clock::now();
    Process.Signal(SIGINT);
    TCliRun Run = Process.Finish();
    const auto Took = std::chrono::steady_clock::now() - Sent;
    EXPECT_EQ(Run.ExitCode, 130);  // killed by SIGINT, or stopped by its handler
    EXPECT_EQ(Run.Out, "");
    std::cout << "ended " << std::chrono::duration_cast<std::chrono::milliseconds>(Took).count()
              << " ms after the interrupt\n";
  }
}

// Ctrl+C while hits are being printed as they are found: the program stops the walk and the
// output, after the record being written, and exits with 130. Its output is far larger than a
// pipe holds, so the program is still running (printing, or blocked on the full pipe) when the
// signal comes, whatever the timing; what it prints is then a leading part of the full run's
// output.
TEST(PosixCliRunTest, InterruptPrintsTheHitsSoFarAndExitsWith130) {
  TTempTree Tree;
  const std::string LongName(150, 'f');
  for (int Folder = 0; Folder < 200; ++Folder) {
    for (int File = 0; File < 10; ++File) {
      Tree.File(std::to_string(Folder) + LongName + "/a" + std::to_string(File));
    }
  }
  const std::vector<std::string> Args = {"-n", "a0,a1,a2,a3,a4,a5,a6,a7,a8,a9", Tree.Bytes()};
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

// Ctrl+C while the output waits on a full pipe, in every phase and mode: hits printed as they are
// found, the ordered list after the walk, the names that matched nothing; paths ending with LF
// or NUL, and --long rows. Nothing is read until the program waits in a write; then Ctrl+C
// comes, and either the reader starts reading at once (the write may go on as it is broken
// off), or it waits until the interrupt was taken: the program then ends on its own, or waits
// to write the rest of a record, when a second Ctrl+C comes. The output is a leading part of a
// full run's, ends with a whole record and holds at most the rest of the record being written
// beyond what the pipe held when the interrupt came; the exit status is 130. The same run
// started with SIGINT ignored ignores the interrupts and ends as a full run does.
TEST(PosixCliRunTest, InterruptWhileWritingEndsTheOutputWithAWholeRecord) {
  // Two thousand records of about 150 bytes: far more than a pipe holds.
  TTempTree Tree;
  const std::string Padding(100, 'p');
  for (int Folder = 0; Folder < 2000; ++Folder)
    Tree.File(std::to_string(Folder) + Padding + "/a.txt");
  const std::string MissingNames = (Tree.Root() / "missing.txt").string();
  {
    std::ofstream Out(MissingNames, std::ios::binary);
    for (int Number = 0; Number < 2000; ++Number)
      Out << "missing-" << Number << Padding << "\n";
    Out << "a.txt\n";
  }
  // Records longer than a pipe takes in one write, so that writes stop part-way through a
  // record: --long writes each backslash of a folder's name as two.
  TTempTree Deep;
  std::string DeepFolder;
  for (int Level = 0; Level < 10; ++Level)
    DeepFolder += std::string(240, '\\') + "/";
  for (int Folder = 0; Folder < 40; ++Folder)
    Deep.File(DeepFolder + "d" + std::to_string(Folder) + "/a.txt");

  struct TCase {
    const char* Label;
    std::vector<std::string> Options;
    const TTempTree& Fixture;
    char End;
    bool Paths;        // the records are full paths of the fixture's files
    bool LongRecords;  // each record is longer than PIPE_BUF
    int NormalExit;    // of a run that is not interrupted
  } Cases[] = {
      {"streamed", {"-n", "a.txt"}, Tree, '\n', true, false, 0},
      {"streamed -0", {"-0", "-n", "a.txt"}, Tree, '\0', true, false, 0},
      {"--sort -0", {"--sort=location", "-0", "-n", "a.txt"}, Tree, '\0', true, false, 0},
      {"-r", {"-r", "-n", "a.txt"}, Tree, '\n', true, false, 0},
      {"--sort --long", {"--sort=name", "--long", "-n", "a.txt"}, Tree, '\n', false, false, 0},
      {"--missing -0", {"--missing", "-0", "-f", MissingNames}, Tree, '\0', false, false, 1},
      {"streamed, long records", {"--long", "-n", "a.txt"}, Deep, '\n', false, true, 0},
      {"sorted, long records", {"--sort=name", "-l", "-n", "a.txt"}, Deep, '\n', false, true, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Label);
    std::vector<std::string> Args = Case.Options;
    Args.push_back(Case.Fixture.Bytes());
    const TCliRun Full = RunCli(Args);
    ASSERT_EQ(Full.ExitCode, Case.NormalExit);
    ASSERT_GT(Full.Out.size(), std::size_t{2} << 16);
    if (Case.LongRecords) {
      ASSERT_GT(Full.Out.find(Case.End), std::size_t{PIPE_BUF});
    }

    enum TVariant { ReadAtOnce, Twice, Ignored };
    for (const TVariant Variant : {ReadAtOnce, Twice, Ignored}) {
      SCOPED_TRACE(Variant == ReadAtOnce ? "read at once"
                   : Variant == Twice    ? "a second interrupt"
                                         : "started with SIGINT ignored");
      TCliProcess Process(Args, "", "", -1, -1, false, Variant == Ignored);
      ASSERT_TRUE(Process.WaitUntilWaitingToWrite()) << "ended, or /proc/PID/syscall unreadable";
      const std::size_t Held = Process.OutputWaiting();
      Process.Signal(SIGINT);
      if (Variant != ReadAtOnce) {
        ASSERT_TRUE(Process.WaitUntilTaken(SIGINT));
        if (Process.WaitUntilWaitingToWrite()) {
          // The interrupt broke off the write: with the pipe still full, only the rest of a
          // record is worth waiting for (between records the program has ended on its own).
          if (Variant == Twice) {
            EXPECT_NE(Full.Out.at(Held - 1), Case.End) << Held;
          }
          Process.Signal(SIGINT);
        }
      }
      const TCliRun Run = Process.Finish();
      EXPECT_EQ(Run.Signal, 0);
      EXPECT_EQ(Run.Err, "");
      if (Variant == Ignored) {
        EXPECT_EQ(Run.ExitCode, Case.NormalExit);
        EXPECT_TRUE(Run.Out == Full.Out) << Run.Out.size() << " of " << Full.Out.size() << " bytes";
        continue;
      }
      EXPECT_EQ(Run.ExitCode, 130);
      ASSERT_FALSE(Run.Out.empty());
      EXPECT_EQ(Run.Out.back(), Case.End);
      ASSERT_LT(Run.Out.size(), Full.Out.size());
      EXPECT_EQ(Full.Out.compare(0, Run.Out.size(), Run.Out), 0) << "not a leading part";
      ASSERT_GE(Run.Out.size(), Held);
      EXPECT_LE(
          std::count(Run.Out.begin() + static_cast<std::ptrdiff_t>(Held), Run.Out.end(), Case.End),
          1)
          << Run.Out.size() - Held << " bytes after the " << Held << " held";
      const std::vector<std::string> Records = SplitRecords(Run.Out, Case.End);
      std::cout << Case.Label << ": " << Records.size() << " of "
                << SplitRecords(Full.Out, Case.End).size() << " records\n";
      if (!Case.Paths) continue;
      for (const std::string& Record : Records)
        EXPECT_TRUE(std::filesystem::is_regular_file(Record)) << Record;
    }
  }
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
  Tree.File("a/x.txt");
  Tree.File("b/c/x.txt");
  TCliRun Run;
  std::string Screen = RunWithTerminal({"-n", "x.txt", Tree.Bytes()}, Run);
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

  Screen = RunWithTerminal({"--no-progress", "-n", "x.txt", Tree.Bytes()}, Run);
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
  Tree.File("open/x.txt");
  Tree.File("locked/x.txt");
  ASSERT_EQ(::chmod(Tree.Bytes("locked").c_str(), 0), 0);
  const std::string Args = "-n x.txt --no-progress '" + Tree.Bytes() + "'";
  TCliRun Quiet = RunWithoutReadOverride(Args);
  TCliRun Told = RunWithoutReadOverride("--show-errors " + Args);
  ::chmod(Tree.Bytes("locked").c_str(), 0755);
  EXPECT_EQ(Quiet.Err, "");
  EXPECT_EQ(Told.Err,
            "searchfiles-cli: cannot list '" + Tree.Bytes("locked") + "': Permission denied\n");
  // The exit status is that of the search: something was found.
  EXPECT_EQ(Quiet.ExitCode, 0);
  EXPECT_EQ(Told.ExitCode, 0);
}

// Standard output and exit status of searchfiles-cli run with Args (shell words) in a mount
// namespace of its own where a tmpfs is mounted on Mount, holding the folder "sub" and the files
// "hit" and "sub/hit". False when the system allows no such namespace.
bool RunWithMountedTmpfs(const std::string& Mount, const std::string& Args, TCliRun& Run) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) return false;
  const std::string Command =
      "unshare -rm sh -c 'mount -t tmpfs none \"$1\" && mkdir \"$1/sub\" && : >\"$1/hit\" && "
      ": >\"$1/sub/hit\" && shift && exec \"$@\"' sh '" +
      Mount + "' '" + SF_CLI_PROGRAM + "' " + Args;
  Run = TCliRun();
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (!Pipe) return false;
  char Buffer[4096];
  std::size_t Read;
  while ((Read = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
    Run.Out.append(Buffer, Read);
  const int Status = ::pclose(Pipe);
  Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return true;
}

TEST(PosixCliRunTest, OneFileSystemListsAMountPointButDoesNotEnterIt) {
  TTempTree Tree;
  Tree.File("a/hit");
  Tree.Folder("mnt");
  Tree.File("z/hit");
  const std::string Root = std::string(1, '\'').append(Tree.Bytes()).append("'");
  for (const char* Threads : {"-j1", "-j4", ""}) {
    SCOPED_TRACE(Threads);
    TCliRun Whole, Kept;
    if (!RunWithMountedTmpfs(Tree.Bytes("mnt"),
                             std::string(Threads) + " -n hit,mnt --no-progress " + Root, Whole))
      GTEST_SKIP() << "no mount namespace here (unshare -rm fails): -x is not tested";
    ASSERT_TRUE(RunWithMountedTmpfs(
        Tree.Bytes("mnt"), std::string(Threads) + " -x -n hit,mnt --no-progress " + Root, Kept));
    // The search without -x sees the tmpfs: the mount was made.
    EXPECT_EQ(SortedCopy(SplitRecords(Whole.Out)),
              SortedCopy({Tree.Bytes("a/hit"), Tree.Bytes("mnt"), Tree.Bytes("mnt/hit"),
                          Tree.Bytes("mnt/sub/hit"), Tree.Bytes("z/hit")}));
    EXPECT_EQ(SortedCopy(SplitRecords(Kept.Out)),
              SortedCopy({Tree.Bytes("a/hit"), Tree.Bytes("mnt"), Tree.Bytes("z/hit")}));
    EXPECT_EQ(Kept.ExitCode, 0);
    // A root on the other file system is searched on its own one.
    ASSERT_TRUE(RunWithMountedTmpfs(
        Tree.Bytes("mnt"),
        std::string(Threads) + " -x -n hit --no-progress '" + Tree.Bytes("mnt") + "'", Kept));
    EXPECT_EQ(SortedCopy(SplitRecords(Kept.Out)),
              SortedCopy({Tree.Bytes("mnt/hit"), Tree.Bytes("mnt/sub/hit")}));
  }
}

// A name that looks like a pattern and found nothing gets one note, on a terminal only.
TEST(PosixCliRunTest, ANameLikeAPatternThatFoundNothingGetsANoteOnATerminal) {
  TTempTree Tree;
  Tree.File("a/readme.txt");
  Tree.File("b/x*");
  struct TCase {
    std::vector<std::string> Args;
    std::string Named;  // the name the note names; empty: no note
  } Cases[] = {
      {{"-n", "*.txt"}, "*.txt"},
      {{"-n", "readme.txt, read?e.txt"}, "read?e.txt"},
      {{"-n", "*.md, *.txt"}, "*.md"},
      {{"--missing", "-n", "*.md, readme.txt"}, "*.md"},
      {{"-n", "X*"}, ""},
      {{"-n", "nothing.here"}, ""},
      {{"-n", "*.txt", "--exclude", "a"}, "*.txt"},
  };
  for (const TCase& Case : Cases) {
    std::vector<std::string> Args = Case.Args;
    Args.insert(Args.begin(), "--no-progress");
    Args.push_back(Tree.Bytes());
    SCOPED_TRACE(Args[2]);
    TCliRun Run;
    const std::string Screen = RunWithTerminal(Args, Run);
    const std::string Note = "searchfiles-cli: note: nothing is named '";
    if (Case.Named.empty()) {
      EXPECT_EQ(Screen, "");
    } else {
      EXPECT_EQ(Screen.find(Note + Case.Named + "'"), 0u) << Screen;
      EXPECT_NE(Screen.find("without wildcards"), std::string::npos) << Screen;
      EXPECT_EQ(Screen.find(Note, 1), std::string::npos) << Screen;  // once
      EXPECT_EQ(std::count(Screen.begin(), Screen.end(), '\n'), 1) << Screen;
    }
    // Not on a pipe: a script reads standard error.
    EXPECT_EQ(RunCli(Args).Err, "");
  }
}

}  // namespace
