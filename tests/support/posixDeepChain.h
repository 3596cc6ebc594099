#pragma once

#include <string>
#include <utility>
#include <vector>

// A chain of Levels nested folders named Name below Root, made with mkdirat/openat so that its
// bottom lies deeper than PATH_MAX, with entries added at the bottom. Removed again on
// destruction, bottom first (std::filesystem cannot remove paths that long).
class TDeepChain {
 public:
  TDeepChain(const std::string& Root, const std::string& Name, int Levels);
  ~TDeepChain();
  TDeepChain(const TDeepChain&) = delete;
  TDeepChain& operator=(const TDeepChain&) = delete;

  // False when the chain could not be made (the test has failed already).
  bool Made() const { return FFd >= 0; }
  // The full path of the bottom folder, or of an entry in it.
  const std::string& Bottom() const { return FBottom; }
  std::string Path(const std::string& Entry) const { return FBottom + "/" + Entry; }

  // Make a file, an empty folder or a FIFO at the bottom; each returns the entry's full path.
  std::string File(const std::string& Entry, const std::string& Content);
  std::string Folder(const std::string& Entry);
  std::string Fifo(const std::string& Entry);

 private:
  std::string FName;
  int FLevels;
  std::string FBottom;
  int FFd = -1;                                        // the bottom folder
  std::vector<std::pair<std::string, bool>> FEntries;  // made at the bottom; true: a folder
};
