// The platform's type provider, whichever this build has (shared-mime-info with Qt, the plain
// one without): what holds for both, in any language.
#include <sys/socket.h>
#include <sys/un.h>

#include <climits>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "RecordingShellInfo.h"
#include "posixTestHelpers.h"
#include "shell/sysShellUtils.h"
#include "support/posixDeepChain.h"

namespace {

TEST(SystemShellInfo, TellsFoldersFromFiles) {
  TTempTree Tree;
  Tree.Folder("folder.d");
  Tree.Link("link", "folder.d");
  Tree.File("file.d", "text\n");
  Tree.File("plain", "text\n");
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  ASSERT_NE(Info, nullptr);
  const WideString Folder = Info->GetTypeName(NarrowToWide(Tree.Narrow("folder.d")));
  EXPECT_FALSE(Folder.empty());
  EXPECT_EQ(Info->GetTypeName(NarrowToWide(Tree.Narrow("link"))), Folder);
  EXPECT_EQ(Info->GetTypeName(NarrowToWide(Tree.Narrow("folder.d/"))), Folder);
  EXPECT_NE(Info->GetTypeName(NarrowToWide(Tree.Narrow("file.d"))), Folder);
  EXPECT_NE(Info->GetTypeName(NarrowToWide(Tree.Narrow("plain"))), Folder);
  EXPECT_NE(Info->GetTypeName(NarrowToWide(Tree.Narrow("missing"))), Folder);
}

// Makes a listening-free Unix socket at Path: an entry of type socket that stays after close.
void MakeSocket(const std::string& Path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  ASSERT_LT(Path.size(), sizeof Address.sun_path) << Path;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(Fd, 0);
  EXPECT_EQ(bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0) << Path;
  close(Fd);
}

// Pipes, sockets and devices are keyed by kind, apart from files of the same name or extension
// and from each other (a file "fifo" keyed by its whole name too); links are followed.
TEST(ShellUtilsOnPosix, KeysSpecialFilesByKind) {
  TTempTree Tree;
  ASSERT_EQ(mkfifo(Tree.Narrow("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(Tree.Narrow("pipe.txt").c_str(), 0600), 0);
  MakeSocket(Tree.Narrow("sock"));
  MakeSocket(Tree.Narrow("sock.txt"));
  Tree.Link("null", "/dev/null");
  Tree.Link("zero.txt", "/dev/zero");
  Tree.Link("link to pipe", "pipe");
  Tree.File("notes.txt", "text\n");
  Tree.File("fifo", "a file named like the pipes' kind\n");
  const char* const Paths[] = {"pipe",     "sock",         "null", "pipe.txt", "sock.txt",
                               "zero.txt", "link to pipe", "fifo", "notes.txt"};
  const std::vector<std::string> Asked = {"pipe", "sock", "null", "fifo", "notes.txt"};
  const char* const DecidedBy[] = {"pipe", "sock", "null", "pipe",     "sock",
                                   "null", "pipe", "fifo", "notes.txt"};
  std::vector<WideString> Recorded;
  TShellUtils Utils;
  auto Info = std::make_unique<TRecordingShellInfo>(Recorded);
  Info->NamePatterns = {u"fifo"};
  Utils.ShellInfo = std::move(Info);
  for (std::size_t I = 0; I < std::size(Paths); ++I)
    EXPECT_EQ(Utils.GetTypeName(NarrowToWide(Tree.Narrow(Paths[I]))),
              RecordedAnswer(NarrowToWide(Tree.Narrow(DecidedBy[I]))))
        << Paths[I];
  std::vector<WideString> Expected;
  for (const std::string& Path : Asked)
    Expected.push_back(NarrowToWide(Tree.Narrow(Path)));
  EXPECT_EQ(Recorded, Expected);
}

// Deeper than PATH_MAX the kind is told as anywhere else: a folder and a file get their own keys.
TEST(ShellUtilsOnPosix, TellsKindsDeeperThanPathMax) {
  TTempTree Tree;
  TDeepChain Chain(Tree.Narrow(), std::string(60, 'd'), 80);
  ASSERT_GT(Chain.Bottom().size(), static_cast<std::size_t>(PATH_MAX));
  const WideString Folder = NarrowToWide(Chain.Folder("sub"));
  const WideString File = NarrowToWide(Chain.File("README", "text\n"));
  std::vector<WideString> Recorded;
  TShellUtils Utils;
  auto Info = std::make_unique<TRecordingShellInfo>(Recorded);
  Info->NamePatterns = {u"README"};
  Utils.ShellInfo = std::move(Info);
  Utils.GetTypeName(NarrowToWide(Tree.Folder("near")));
  Utils.GetTypeName(Folder);
  Utils.GetTypeName(File);
  EXPECT_EQ(Recorded, (std::vector<WideString>{NarrowToWide(Tree.Narrow("near")), File}));
}

}  // namespace
