// bare_walk [-jN] ROOT...: the baseline for the walk benchmark (bench/walk.sh). Walks every tree
// depth-first on one thread with getdents64 and a large buffer, opening each folder by its full
// path, as a search opens each folder it lists; counts the entries and matches nothing. A link
// is not followed; an entry of unknown type costs one fstatat. Prints the counts.
//
// With -jN (N > 1), N threads share one stack of folders, each listing the folder it takes and
// pushing its subfolders: the bare parallel walk, in no particular order, as a reference for a
// search that lists on several threads.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TDirent64 {
  uint64_t Inode;
  int64_t Offset;
  unsigned short RecordLength;
  unsigned char Type;
  char Name[1];
};

bool IsDotOrDotDot(const char* Name) {
  return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0'));
}

// Lists the folder at Path: counts its entries and appends its subfolders' paths to Children.
void ListOne(const std::string& Path, char* Buffer, std::size_t Size, uint64_t& Entries,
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

int ParallelWalk(int Threads, std::vector<std::string> Stack) {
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
  std::printf("%llu entries in %llu folders\n", static_cast<unsigned long long>(Entries),
              static_cast<unsigned long long>(Folders));
  return 0;
}

}  // namespace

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
  std::vector<std::string> Stack;
  for (int I = argc - 1; I >= First; --I)
    Stack.emplace_back(argv[I]);
  if (Threads > 1) return ParallelWalk(Threads, std::move(Stack));
  alignas(8) static char Buffer[1 << 16];
  uint64_t Entries = 0, Folders = 0;
  std::vector<std::string> Children;
  while (!Stack.empty()) {
    std::string Path = std::move(Stack.back());
    Stack.pop_back();
    Children.clear();
    ListOne(Path, Buffer, sizeof Buffer, Entries, Folders, Children);
    // Subfolders in listing order, each with its whole subtree before the next.
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)
      Stack.push_back(std::move(*It));
  }
  std::printf("%llu entries in %llu folders\n", static_cast<unsigned long long>(Entries),
              static_cast<unsigned long long>(Folders));
  return 0;
}
