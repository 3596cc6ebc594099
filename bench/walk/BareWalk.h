// The bare walk: the fastest honest walk a search could make, the baseline of the walk
// benchmarks (bench/walk.sh through bare_walk, and bench_engine). Walks every tree depth-first
// with getdents64 and a large buffer, opening each folder by its full path, as a search opens
// each folder it lists; counts the entries and matches nothing. A link is not followed; an entry
// of unknown type costs one fstatat.
//
// On N > 1 threads, the threads share one stack of folders, each listing the folder it takes and
// pushing its subfolders: the bare parallel walk, in no particular order, as a reference for a
// search that lists on several threads. Linux only.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TBareCount {
  uint64_t Entries = 0;
  uint64_t Folders = 0;
};

namespace BareWalkDetail {

struct TDirent64 {
  uint64_t Inode;
  int64_t Offset;
  unsigned short RecordLength;
  unsigned char Type;
  char Name[1];
};

inline bool IsDotOrDotDot(const char* Name) {
  return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0'));
}

// Lists the folder at Path: counts its entries and appends its subfolders' paths to Children.
inline void ListOne(const std::string& Path, char* Buffer, std::size_t Size, uint64_t& Entries,
                    uint64_t& Folders, std::vector<std::string>& Children) {
  int Fd = open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  ++Folders;
  for (;;) {
    long Read = syscall(SYS_getdents64, Fd, Buffer, Size);
    if (Read <= 0) break;
    for (long Offset = 0; Offset < Read;) {
      const auto* Entry = reinterpret_cast<const TDirent64*>(Buffer + Offset);
      Offset += Entry->RecordLength;
      if (IsDotOrDotDot(Entry->Name)) continue;
      ++Entries;
      unsigned char Type = Entry->Type;
      if (Type == DT_UNKNOWN) {
        struct stat Status;
        if (fstatat(Fd, Entry->Name, &Status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(Status.st_mode))
          Type = DT_DIR;
      }
      if (Type == DT_DIR) Children.push_back(Path + '/' + Entry->Name);
    }
  }
  close(Fd);
}

inline TBareCount ParallelWalk(int Threads, std::vector<std::string> Stack) {
  std::mutex Lock;
  std::condition_variable Changed;
  int Busy = 0;
  uint64_t Entries = 0, Folders = 0;
  auto Work = [&] {
    std::vector<char> Buffer(1 << 16);
    std::vector<std::string> Children;
    uint64_t MyEntries = 0, MyFolders = 0;
    std::unique_lock<std::mutex> Guard(Lock);
    for (;;) {
      Changed.wait(Guard, [&] { return !Stack.empty() || Busy == 0; });
      if (Stack.empty()) break;
      std::string Path = std::move(Stack.back());
      Stack.pop_back();
      ++Busy;
      Guard.unlock();
      Children.clear();
      ListOne(Path, Buffer.data(), Buffer.size(), MyEntries, MyFolders, Children);
      Guard.lock();
      for (auto It = Children.rbegin(); It != Children.rend(); ++It)
        Stack.push_back(std::move(*It));
      --Busy;
      Changed.notify_all();
    }
    Entries += MyEntries;
    Folders += MyFolders;
  };
  std::vector<std::thread> Pool;
  for (int I = 0; I < Threads; ++I)
    Pool.emplace_back(Work);
  for (std::thread& Thread : Pool)
    Thread.join();
  return {Entries, Folders};
}

}  // namespace BareWalkDetail

// Walks the trees of Roots on Threads threads and counts what it listed.
inline TBareCount BareWalk(const std::vector<std::string>& Roots, int Threads = 1) {
  using namespace BareWalkDetail;
  std::vector<std::string> Stack(Roots.rbegin(), Roots.rend());
  if (Threads > 1) return ParallelWalk(Threads, std::move(Stack));
  std::vector<char> Buffer(1 << 16);
  TBareCount Count;
  std::vector<std::string> Children;
  while (!Stack.empty()) {
    std::string Path = std::move(Stack.back());
    Stack.pop_back();
    Children.clear();
    ListOne(Path, Buffer.data(), Buffer.size(), Count.Entries, Count.Folders, Children);
    // Subfolders in listing order, each with its whole subtree before the next.
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)
      Stack.push_back(std::move(*It));
  }
  return Count;
}
