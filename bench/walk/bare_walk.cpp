// bare_walk ROOT...: the baseline for the walk benchmark (bench/walk.sh). Walks every tree
// depth-first on one thread with getdents64 and a large buffer, opening each folder by its full
// path, as a search opens each folder it lists; counts the entries and matches nothing. A link
// is not followed; an entry of unknown type costs one fstatat. Prints the counts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_walk ROOT...\n");
    return 2;
  }
  std::vector<std::string> Stack;
  for (int I = argc - 1; I >= 1; --I)
    Stack.emplace_back(argv[I]);
  alignas(8) static char Buffer[1 << 16];
  uint64_t Entries = 0, Folders = 0;
  std::vector<std::string> Children;
  while (!Stack.empty()) {
    std::string Path = std::move(Stack.back());
    Stack.pop_back();
    int Fd = open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) continue;
    ++Folders;
    Children.clear();
    for (;;) {
      long Size = syscall(SYS_getdents64, Fd, Buffer, sizeof Buffer);
      if (Size <= 0) break;
      for (long Offset = 0; Offset < Size;) {
        const auto* Entry = reinterpret_cast<const TDirent64*>(Buffer + Offset);
        Offset += Entry->RecordLength;
        if (IsDotOrDotDot(Entry->Name)) continue;
        ++Entries;
        unsigned char Type = Entry->Type;
        if (Type == DT_UNKNOWN) {
          struct stat Status;
          if (fstatat(Fd, Entry->Name, &Status, AT_SYMLINK_NOFOLLOW) == 0 &&
              S_ISDIR(Status.st_mode))
            Type = DT_DIR;
        }
        if (Type == DT_DIR) Children.push_back(Path + '/' + Entry->Name);
      }
    }
    close(Fd);
    // Subfolders in listing order, each with its whole subtree before the next.
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)
      Stack.push_back(std::move(*It));
  }
  std::printf("%llu entries in %llu folders\n", static_cast<unsigned long long>(Entries),
              static_cast<unsigned long long>(Folders));
  return 0;
}
