// The shared-mime-info provider on real files.
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QLocale>
#include <QMimeDatabase>

#include <gtest/gtest.h>

#include "platform/QtText.h"
#include "platform/posixPath.h"
#include "posixTestHelpers.h"
#include "shell/posixMimeApps.h"
#include "shell/sysShellUtils.h"
#include "support/posixDeepChain.h"

namespace {

WideString W(const std::string& Narrow) {
  return NarrowToWide(Narrow);
}

TEST(MimeShellInfo, DescribesRealFiles) {
  // The descriptions come in the default locale's language.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  Tree.File("notes.txt", "Some plain text.\n");
  Tree.File("no extension", "Plain text again, recognised by its content.\n");
  Tree.File("bytes \xFF\xFE", "Plain text under a name that is not UTF-8.\n");
  Tree.Folder("folder");
  Tree.Folder("dotted.txt");
  Tree.Link("link to folder", "folder");
  // A FIFO must be named, not opened: opening it would wait for a writer.
  ASSERT_EQ(mkfifo(Tree.Narrow("pipe.txt").c_str(), 0600), 0);
  struct TCase {
    std::string Path;
    std::u16string Expected;
  } Cases[] = {
      {"notes.txt", u"plain text document"},
      {"no extension", u"plain text document"},
      {"bytes \xFF\xFE", u"plain text document"},
      {"folder", u"folder"},
      {"dotted.txt", u"folder"},
      {"link to folder", u"folder"},
      {"pipe.txt", u"pipe"},
  };
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  ASSERT_NE(Info, nullptr);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Path);
    EXPECT_EQ(Info->GetTypeName(W(Tree.Narrow(Case.Path))), Case.Expected)
        << WideToNarrow(Info->GetTypeName(W(Tree.Narrow(Case.Path))));
  }
  // A path that names nothing is described by its name alone.
  EXPECT_EQ(Info->GetTypeName(W(Tree.Narrow("gone.txt"))), u"plain text document");
}

// Through the cache: a folder does not decide for files without an extension, which the
// database tells apart by their whole names, in either order.
TEST(MimeShellInfo, FeedsTheCache) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  const WideString Makefile = W(Tree.File("Makefile", "all:\n\ttrue\n"));
  const WideString Readme = W(Tree.File("README", "text\n"));
  const WideString Folder = W(Tree.Folder("plain folder"));
  const WideString OtherFolder = W(Tree.Folder("build"));
  for (bool FolderFirst : {true, false}) {
    SCOPED_TRACE(FolderFirst ? "folder first" : "files first");
    TShellUtils Utils;
    Utils.ShellInfo = CreateSystemShellInfo();
    if (FolderFirst) {
      EXPECT_EQ(Utils.GetTypeName(Folder), u"folder");
    }
    EXPECT_EQ(Utils.GetTypeName(Makefile), u"Makefile build file");
    EXPECT_EQ(Utils.GetTypeName(Readme), u"README document");
    EXPECT_EQ(Utils.GetTypeName(OtherFolder), u"folder");
    EXPECT_EQ(Utils.GetTypeName(W(Tree.File("sub/makefile", "x\n"))), u"Makefile build file");
    EXPECT_EQ(Utils.GetTypeName(W(Tree.File("a.TXT", "text\n"))), u"plain text document");
  }
}

// A hit carries the kind its listing told: a folder or special file is typed by that kind, never
// by looking at the path again, which may not be reachable (a folder listed inside a folder that
// cannot be entered) or may have changed since.
TEST(MimeShellInfo, TypesByTheKindTheListingTold) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  const WideString Gone = W(Tree.Narrow("locked/sub"));  // names nothing here
  struct Case {
    TEntryKind Kind;
    const char16_t* Expected;
  };
  const Case Cases[] = {
      {TEntryKind::Folder, u"folder"},
      {TEntryKind::Fifo, u"pipe"},
      {TEntryKind::CharDevice, u"character device"},
  };
  TShellUtils Utils;
  Utils.ShellInfo = CreateSystemShellInfo();
  for (const Case& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Kind));
    EXPECT_EQ(Utils.GetTypeName(Gone, C.Kind), C.Expected);
  }
  // A file named like a folder's extension keeps the file rule.
  EXPECT_EQ(Utils.GetTypeName(W(Tree.File("lib.d", "x\n")), TEntryKind::File),
            Utils.GetTypeName(W(Tree.File("other.d", "y\n"))));
}

// A path longer than PATH_MAX is reached in steps: its kind and its content are read through
// descriptors, not by the path.
TEST(MimeShellInfo, DescribesEntriesDeeperThanPathMax) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  TDeepChain Chain(Tree.Narrow(), std::string(60, 'd'), 80);
  ASSERT_GT(Chain.Bottom().size(), static_cast<std::size_t>(PATH_MAX));
  Chain.Folder("sub");
  Chain.File("notes.txt", "Some plain text.\n");
  Chain.File("no extension", "Plain text, recognised by its content.\n");
  Chain.File("image", "\x89PNG\r\n\x1a\n");
  Chain.File("Makefile", "all:\n");
  Chain.Fifo("pipe");
  struct TCase {
    std::string Entry;
    std::u16string Expected;
  } Cases[] = {
      {"sub", u"folder"},
      {"notes.txt", u"plain text document"},
      {"no extension", u"plain text document"},
      {"image", u"PNG image"},
      {"Makefile", u"Makefile build file"},
      {"pipe", u"pipe"},
  };
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Entry);
    EXPECT_EQ(WideToNarrow(Info->GetTypeName(W(Chain.Path(Case.Entry)))),
              WideToNarrow(Case.Expected));
  }
}

// The database's own answer to whether a file name has a pattern, without regard to case as the
// type cache keys names: Qt matches most patterns so, and a few ("core") with case, so both the
// name and its lower case are tried.
bool QtHasNamePattern(const QMimeDatabase& Database, const QString& Name) {
  return !Database.mimeTypesForFileName(Name).isEmpty() ||
         !Database.mimeTypesForFileName(Name.toLower()).isEmpty();
}

// The check that decides whether a file without an extension is keyed by its whole name agrees
// with the database's own matching: literal names in any case, wildcard patterns ("README*",
// "*~", "*,v", "*.so.[0-9]*"), and names that only resemble a pattern.
TEST(MimeShellInfo, KnowsWhichNamesHavePatterns) {
  struct TCase {
    const char* Name;
    bool Expected;
  } Cases[] = {
      {"Makefile", true},
      {"makefile", true},
      {"MAKEFILE", true},
      {"GNUmakefile", true},
      {"README", true},
      {"readme", true},
      {"README1", true},
      {"ReadMe-first", true},
      {"COPYING", true},
      {"core", true},
      {"Core", true},
      {"backup~", true},
      {"file,v", true},
      {"lib.so.1:old", true},
      {"python3", false},
      {"bash", false},
      {"Makefile2", false},
      {"xREADME", false},
      {"coredump", false},
      {"name-000-001", false},
      {"\xC3\x9C"
       "ber",
       false},
      {"bytes \xFF", false},
      {"~backup", false},
      {"v,file", false},
  };
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  const QMimeDatabase Database;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const WideString Name = NarrowToWide(Case.Name);
    EXPECT_EQ(Info->HasNamePattern(Name), Case.Expected);
    EXPECT_EQ(Info->HasNamePattern(Name), QtHasNamePattern(Database, QFile::decodeName(Case.Name)));
  }
  // Every literal name of the database that has no extension, as written, in upper and in lower
  // case.
  int Literals = 0;
  for (const QMimeType& Type : Database.allMimeTypes()) {
    for (const QString& Pattern : Type.globPatterns()) {
      if (Pattern.contains(QLatin1Char('.')) || Pattern.contains(QLatin1Char('*')) ||
          Pattern.contains(QLatin1Char('?')) || Pattern.contains(QLatin1Char('[')))
        continue;
      ++Literals;
      for (const QString& Name : {Pattern, Pattern.toUpper(), Pattern.toLower()}) {
        SCOPED_TRACE(Name.toStdString());
        const WideString Wide(Utf16Of(Name));
        EXPECT_TRUE(Info->HasNamePattern(Wide));
        EXPECT_TRUE(QtHasNamePattern(Database, Name));
      }
    }
  }
  EXPECT_GT(Literals, 0) << "the database has no literal names: nothing was compared";
}

// Through the cache: files without an extension whose names have no pattern share one
// description, told by name alone ("unknown", whatever the content), in any order; names with a
// pattern keep theirs.
TEST(MimeShellInfo, NamesWithoutPatternShareOneDescription) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  const WideString Text = W(Tree.File("notes", "Plain text, which the content would tell.\n"));
  const WideString Image = W(Tree.File("picture", std::string("\x89PNG\r\n\x1a\n", 8)));
  const WideString Script = W(Tree.File("run", "#!/bin/sh\necho hello\n"));
  const WideString Makefile = W(Tree.File("Makefile", "all:\n\ttrue\n"));
  const WideString Backup = W(Tree.File("notes~", "text\n"));
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  const WideString Unpatterned = Info->GetUnpatternedTypeName();
  EXPECT_EQ(Unpatterned, u"unknown");
  // The content alone would tell these apart: they are not described by it here.
  EXPECT_EQ(Info->GetTypeName(Text), u"plain text document");
  EXPECT_EQ(Info->GetTypeName(Image), u"PNG image");
  for (const auto& Order : {std::vector<WideString>{Text, Image, Script, Makefile, Backup},
                            std::vector<WideString>{Image, Makefile, Script, Backup, Text}}) {
    TShellUtils Utils;
    Utils.ShellInfo = CreateSystemShellInfo();
    for (const WideString& Path : Order) {
      SCOPED_TRACE(WideToNarrow(Path));
      const WideString Type = Utils.GetTypeName(Path);
      if (Path == Makefile) {
        EXPECT_EQ(Type, u"Makefile build file");
      } else if (Path == Backup) {
        EXPECT_EQ(Type, u"backup file");
      } else {
        EXPECT_EQ(Type, Unpatterned);
      }
    }
  }
}

// Drains the inotify descriptor Watch (non-blocking) and counts the IN_OPEN events in it.
int CountOpens(int Watch) {
  int Opens = 0;
  alignas(inotify_event) char Buffer[4096];
  for (;;) {
    const ssize_t Length = read(Watch, Buffer, sizeof Buffer);
    if (Length <= 0) break;
    for (ssize_t At = 0; At < Length;) {
      const auto* Event = reinterpret_cast<const inotify_event*>(Buffer + At);
      if ((Event->mask & IN_OPEN) != 0) ++Opens;
      At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
    }
  }
  return Opens;
}

// Watches a FIFO for opens. Skips the test (through the caller's check of Skipped) when the
// system has no inotify, and checks that an open of the FIFO is seen, so that a count of none
// means none happened.
class TOpenWatch {
 public:
  explicit TOpenWatch(const std::string& Fifo) : FWatch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!FWatch.Valid() || inotify_add_watch(FWatch.Get(), Fifo.c_str(), IN_OPEN) < 0) {
      Reason = std::string("inotify cannot watch the FIFO: ") + std::strerror(errno);
      return;
    }
    const TUniqueFd Own(::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    EXPECT_TRUE(Own.Valid()) << std::strerror(errno);
    EXPECT_EQ(CountOpens(FWatch.Get()), 1) << "inotify does not see the FIFO opened";
  }
  int Opens() const { return CountOpens(FWatch.Get()); }

  std::string Reason;  // why the watch cannot be used; empty when it can

 private:
  TUniqueFd FWatch;
};

// A path that turns from a regular file into a link to a FIFO while it is described never gets
// the FIFO opened: content is read only through the entry checked to be a regular file (opening a
// device can act on it). A thread swaps the file and the link (RENAME_EXCHANGE, so the path always
// names one of them) all the time the lookups run, each lookup after at least one more swap; the
// FIFO's opens are counted with inotify. The open command's type lookup is the same one.
TEST(MimeShellInfo, NeverOpensWhatReplacedTheCheckedFile) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  const std::string Pipe = Tree.Narrow("pipe");
  ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
  const std::string Path = Tree.File("path", "Plain text, read for its type.\n");
  const std::string Other = Tree.Link("other", "pipe");
  const auto Swap = [&] {
    return renameat2(AT_FDCWD, Path.c_str(), AT_FDCWD, Other.c_str(), RENAME_EXCHANGE) == 0;
  };
  if (!Swap() || !Swap())
    GTEST_SKIP() << "renameat2 cannot exchange entries here: " << std::strerror(errno);
  const TOpenWatch Watch(Pipe);
  if (!Watch.Reason.empty()) GTEST_SKIP() << Watch.Reason;

  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  const std::set<WideString> Possible = {Info->GetTypeName(W(Path)), Info->GetTypeName(W(Pipe))};
  ASSERT_EQ(Possible.size(), 2u);
  std::atomic<bool> Stop{false};
  std::atomic<long> Swaps{0};
  std::thread Swapper([&] {
    while (!Stop.load(std::memory_order_relaxed)) {
      if (Swap()) Swaps.fetch_add(1, std::memory_order_release);
    }
  });
  constexpr int Rounds = 2000;
  std::set<WideString> Seen;
  std::set<NarrowString> SeenTypes;
  const WideString Wide = W(Path);
  int OpenedRounds = 0;  // inotify merges repeated events: the watch is read after each round
  for (int Round = 0; Round < Rounds; ++Round) {
    for (const long Before = Swaps.load(std::memory_order_acquire);
         Swaps.load(std::memory_order_acquire) == Before;)
      std::this_thread::yield();
    Seen.insert(Info->GetTypeName(Wide));
    const std::vector<NarrowString> Names = MimeTypeNamesOf(Wide);
    if (!Names.empty()) SeenTypes.insert(Names[0]);
    if (Watch.Opens() != 0) ++OpenedRounds;
  }
  Stop = true;
  Swapper.join();
  EXPECT_EQ(OpenedRounds, 0) << "rounds of " << Rounds << " that opened the FIFO";
  // Each lookup saw one entry or the other, and described it by its kind or its content.
  EXPECT_EQ(Seen, Possible);
  EXPECT_EQ(SeenTypes, (std::set<NarrowString>{"text/plain", "inode/fifo"}));
}

// Where /proc is not the kernel's, a file's content cannot be reached through the checked entry:
// files are described by name alone, and nothing that a /proc in its place leads to is opened.
// Runs in a child process with a mount namespace of its own (so root or CAP_SYS_ADMIN), with a
// tmpfs on /proc: empty first, then with links in /proc/self/fd that lead to a FIFO.
TEST(MimeShellInfo, ReadsNoContentWithoutProc) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TTempTree Tree;
  const std::string Pipe = Tree.Narrow("pipe");
  ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
  const std::string Text = Tree.File("no extension", "Plain text, told by its content.\n");
  const std::string Named = Tree.File("notes.txt", "Plain text, told by its name.\n");
  const std::string Folder = Tree.Folder("folder");
  const std::unique_ptr<TSystemShellInfo> Info = CreateSystemShellInfo();
  ASSERT_EQ(Info->GetTypeName(W(Text)), u"plain text document");
  const TOpenWatch Watch(Pipe);
  if (!Watch.Reason.empty()) GTEST_SKIP() << Watch.Reason;

  int Report[2];
  ASSERT_EQ(pipe2(Report, O_CLOEXEC), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // The child writes one line per description, or "skip: <reason>", then ends at once.
    close(Report[0]);
    const auto Say = [&](const std::string& Line) {
      const std::string Out = Line + "\n";
      (void)!write(Report[1], Out.data(), Out.size());
    };
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      Say(std::string("skip: no mount namespace of its own with a tmpfs on /proc: ") +
          std::strerror(errno));
      _exit(0);
    }
    const std::unique_ptr<TSystemShellInfo> Plain = CreateSystemShellInfo();
    for (const std::string* Path : {&Text, &Named, &Folder})
      Say(WideToNarrow(Plain->GetTypeName(W(*Path))));
    // A /proc/self/fd whose every entry leads to the FIFO.
    bool Made = mkdir("/proc/self", 0755) == 0 && mkdir("/proc/self/fd", 0755) == 0;
    for (int Fd = 0; Made && Fd < 1024; ++Fd)
      Made = symlink(Pipe.c_str(), ("/proc/self/fd/" + std::to_string(Fd)).c_str()) == 0;
    if (!Made) Say(std::string("cannot make /proc/self/fd: ") + std::strerror(errno));
    Say(WideToNarrow(Plain->GetTypeName(W(Text))));
    _exit(0);
  }
  close(Report[1]);
  std::string Lines;
  char Buffer[512];
  for (ssize_t Length; (Length = read(Report[0], Buffer, sizeof Buffer)) > 0;)
    Lines.append(Buffer, static_cast<std::size_t>(Length));
  close(Report[0]);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  if (Lines.rfind("skip: ", 0) == 0) GTEST_SKIP() << Lines;
  EXPECT_EQ(Lines, "unknown\nplain text document\nfolder\nunknown\n");
  EXPECT_EQ(Watch.Opens(), 0);
}

}  // namespace
