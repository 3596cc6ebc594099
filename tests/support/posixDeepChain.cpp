/*
 * Builds the chain one level at a time with mkdirat and openat on the previous folder's
 * descriptor, so no call ever passes a path longer than one name. The bottom descriptor stays open
 * for adding entries and for teardown. Teardown unlinks the recorded entries newest first, then
 * climbs through ".." and removes one chain folder per level.
 */
#include "support/posixDeepChain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

TDeepChain::TDeepChain(const std::string& Root, const std::string& Name, int Levels)
    : FName(Name), FLevels(Levels), FBottom(Root) {
  int Fd = ::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int I = 0; I < Levels && Fd >= 0; ++I) {
    ::mkdirat(Fd, Name.c_str(), 0755);
    const int Next = ::openat(Fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(Fd);
    Fd = Next;
    FBottom += "/" + Name;
  }
  EXPECT_GE(Fd, 0) << "cannot make the chain below " << Root;
  FFd = Fd;
}

TDeepChain::~TDeepChain() {
  if (FFd < 0) return;
  // Entries go in reverse order of making, so later entries are removed before earlier ones.
  for (auto It = FEntries.rbegin(); It != FEntries.rend(); ++It)
    ::unlinkat(FFd, It->first.c_str(), It->second ? AT_REMOVEDIR : 0);
  int Fd = FFd;
  for (int Depth = FLevels; Depth > 0 && Fd >= 0; --Depth) {
    const int Up = ::openat(Fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(Fd);
    Fd = Up;
    // After each step up, the folder just left is the one named FName below Up, so it is empty by
    // now and can be removed.
    if (Fd >= 0) ::unlinkat(Fd, FName.c_str(), AT_REMOVEDIR);
  }
  if (Fd >= 0) ::close(Fd);
}

std::string TDeepChain::File(const std::string& Entry, const std::string& Content) {
  const int Fd = ::openat(FFd, Entry.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(Fd, 0) << "cannot make " << Entry;
  if (Fd >= 0) {
    EXPECT_EQ(::write(Fd, Content.data(), Content.size()), static_cast<ssize_t>(Content.size()));
    ::close(Fd);
    FEntries.emplace_back(Entry, false);
  }
  return Path(Entry);
}

std::string TDeepChain::Folder(const std::string& Entry) {
  EXPECT_EQ(::mkdirat(FFd, Entry.c_str(), 0755), 0) << "cannot make " << Entry;
  FEntries.emplace_back(Entry, true);
  return Path(Entry);
}

std::string TDeepChain::Fifo(const std::string& Entry) {
  EXPECT_EQ(::mkfifoat(FFd, Entry.c_str(), 0600), 0) << "cannot make " << Entry;
  FEntries.emplace_back(Entry, false);
  return Path(Entry);
}
