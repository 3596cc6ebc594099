// Linux existence tests: links followed, special files, paths longer than PATH_MAX.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include <climits>

#include "platform/FileSystem.h"
#include "platform/posixPath.h"
#include "support/TempTree.h"

namespace {

// Each link's target is relative, so it resolves inside the tree. "broken" names an entry that is
// never made, so both existence checks must answer false for it. That shows they judge the target
// and not the link itself.
TEST(PosixFileSystem, LinksAreFollowed) {
  TTempTree Tree({"dir/", "file.txt"});
  ASSERT_EQ(::symlink("dir", Tree.Narrow("todir").c_str()), 0);
  ASSERT_EQ(::symlink("file.txt", Tree.Narrow("tofile").c_str()), 0);
  ASSERT_EQ(::symlink("missing", Tree.Narrow("broken").c_str()), 0);
  // The narrow and the wide folder checks must both see the folder through the link.
  EXPECT_TRUE(DirectoryExistsNarrow(Tree.Narrow("todir")));
  EXPECT_TRUE(FolderExistsWide(Tree.Wide("todir")));
  EXPECT_TRUE(FileExistsWide(Tree.Wide("tofile")));
  EXPECT_FALSE(FileExistsWide(Tree.Wide("broken")));
  EXPECT_FALSE(FolderExistsWide(Tree.Wide("broken")));
}

// Every special kind is made for real: a FIFO by mkfifo, and a socket file by binding a Unix
// stream socket. A character device comes from a link to /dev/null, and one link reaches a FIFO.
TEST(PosixFileSystem, EntryKindsOfSpecialFilesFollowLinks) {
  TTempTree Tree({"dir/", "file.txt"});
  ASSERT_EQ(::mkfifo(Tree.Narrow("pipe").c_str(), 0600), 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  const std::string Socket = Tree.Narrow("sock");
  // sun_path is a fixed array, so the path and its terminating NUL must fit in it. The memcpy
  // below copies size + 1 bytes.
  ASSERT_LT(Socket.size(), sizeof Address.sun_path);
  std::memcpy(Address.sun_path, Socket.c_str(), Socket.size() + 1);
  const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(Fd, 0);
  // Binding creates the socket file in the tree. That file stays after the descriptor is closed,
  // and the file is all the test needs.
  ASSERT_EQ(::bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
  ::close(Fd);
  // This target is absolute, so the link leaves the tree. It gives a character device without the
  // test having to create one.
  ASSERT_EQ(::symlink("/dev/null", Tree.Narrow("null").c_str()), 0);
  ASSERT_EQ(::symlink("dir", Tree.Narrow("todir").c_str()), 0);
  ASSERT_EQ(::symlink("pipe", Tree.Narrow("topipe").c_str()), 0);
  ASSERT_EQ(::symlink("missing", Tree.Narrow("broken").c_str()), 0);
  const struct {
    const char* Relative;
    TEntryKind Kind;
  } Cases[] = {
      {"pipe", TEntryKind::Fifo},     {"topipe", TEntryKind::Fifo},
      {"sock", TEntryKind::Socket},   {"null", TEntryKind::CharDevice},
      {"todir", TEntryKind::Folder},  {"broken", TEntryKind::Missing},
      {"file.txt", TEntryKind::File},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Relative);
    EXPECT_EQ(EntryKindWide(Tree.Wide(Case.Relative)), Case.Kind);
  }
}

// mkdir on a full path over PATH_MAX would fail. So each level is made and opened relative to its
// parent's descriptor, going one level deeper per step.
TEST(PosixFileSystem, PathsLongerThanPathMax) {
  TTempTree Tree;
  // 200 levels of a 50-byte name: about 10 KB of path.
  const std::string Name(50, 'n');
  int Fd = ::open(Tree.Narrow().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(Fd, 0);
  std::string Path = Tree.Narrow();
  for (int I = 0; I < 200; ++I) {
    ASSERT_EQ(::mkdirat(Fd, Name.c_str(), 0755), 0);
    // The parent is closed before Next is checked. Only one folder descriptor is held at a time,
    // and a failed openat leaks nothing.
    int Next = ::openat(Fd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(Fd);
    ASSERT_GE(Next, 0);
    Fd = Next;
    // Each level adds 51 bytes, so 200 levels add 10200 bytes after the tree's own path.
    Path += "/" + Name;
  }
  int File = ::openat(Fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(File, 0);
  ::close(File);
  ::close(Fd);
  // This guard shows that the checks below really get paths past PATH_MAX.
  ASSERT_GT(Path.size(), static_cast<std::size_t>(PATH_MAX));

  EXPECT_TRUE(DirectoryExistsNarrow(Path));
  EXPECT_TRUE(DirectoryExistsNarrow(Path + "/"));
  EXPECT_TRUE(FileExistsWide(NarrowToWide(Path + "/f")));
  EXPECT_FALSE(FileExistsWide(NarrowToWide(Path + "/g")));
  EXPECT_EQ(EntryKindWide(NarrowToWide(Path)), TEntryKind::Folder);
  EXPECT_EQ(EntryKindWide(NarrowToWide(Path + "/f")), TEntryKind::File);
  // A file reached through a long path is still not a directory.
  EXPECT_FALSE(DirectoryExistsNarrow(Path + "/f"));
  TUniqueFd Opened(OpenAnyPath(Path, O_RDONLY | O_DIRECTORY));
  EXPECT_TRUE(Opened.Valid());
  // A single component of PATH_MAX bytes or more cannot be opened.
  EXPECT_FALSE(DirectoryExistsNarrow(Tree.Narrow() + "/" + std::string(PATH_MAX + 10, 'x')));
  // A relative long path works from the working folder as well.
  const std::string Relative = Path.substr(Tree.Narrow().size() + 1);
  // The relative path drops only the tree's prefix, so it is still longer than PATH_MAX. The
  // working folder is saved and restored so later tests see the one they started with.
  const std::string Saved = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(Tree.Narrow().c_str()), 0);
  EXPECT_TRUE(DirectoryExistsNarrow(Relative));
  ASSERT_EQ(::chdir(Saved.c_str()), 0);

  // Remove the chain bottom-up, the same way it was made.
  int Up = OpenAnyPath(Path, O_RDONLY | O_DIRECTORY);
  // Removing by full path would also exceed PATH_MAX. So cleanup climbs through ".." from the
  // deepest folder and removes each child by Name, relative to its parent.
  ASSERT_GE(Up, 0);
  ::unlinkat(Up, "f", 0);
  for (int I = 0; I < 200; ++I) {
    // The parent is opened before the child is removed, because Up is the child's only handle on
    // the chain.
    int Parent = ::openat(Up, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(Up);
    ASSERT_GE(Parent, 0);
    ::unlinkat(Parent, Name.c_str(), AT_REMOVEDIR);
    Up = Parent;
  }
  ::close(Up);
}

}  // namespace
