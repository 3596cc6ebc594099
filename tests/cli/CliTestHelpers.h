// Helpers of the command-line tests: fixture trees in a temp folder, and runs of the real
// searchfiles-cli program with its output, error output and exit status captured.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A folder of its own under the system's temp folder, removed with everything in it at the end.
class TTempTree {
 public:
  TTempTree();
  ~TTempTree();
  TTempTree(const TTempTree&) = delete;
  TTempTree& operator=(const TTempTree&) = delete;

  const std::filesystem::path& Root() const { return FRoot; }
  // The root as the program takes it on its command line.
  std::string RootText() const;
  // Creates a file of Size bytes at Rel ('/'-separated, relative to the root), with its
  // parent folders.
  void AddFile(const std::string& Rel, std::uintmax_t Size = 0);
  void AddFolder(const std::string& Rel);
  // The full path of Rel as the program prints it: the root, then Rel with the system's
  // separator. An empty Rel gives the root.
  std::string Path(const std::string& Rel) const;

 private:
  std::filesystem::path FRoot;
};

// Rel with '/' replaced by the system's separator.
std::string NativeRel(const std::string& Rel);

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
