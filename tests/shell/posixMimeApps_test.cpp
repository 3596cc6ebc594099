// The freedesktop.org application associations, over fixture folders that stand for the XDG
// base directories.
#include "shell/posixMimeApps.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posixTestHelpers.h"

namespace {

// A desktop entry for Type=Application with these further lines.
std::string Entry(const std::string& Lines) {
  // The caller's lines follow the Type and Name lines. No newline is added after them, so Lines
  // must end with one before anything is appended, as in the Desktop Action case.
  return "[Desktop Entry]\nType=Application\nName=Viewer\n" + Lines;
}

struct TFixtureFile {
  // The three prefixes are the folders that FixtureDirs gives to HasMimeHandler.
  std::string Path;  // relative to the tree: "config/", "user/" (data home), "system/" (data dir)
  std::string Content;
};

// Expected is whether HasMimeHandler finds a handler for any of the listed types. The parent-type
// case passes the parent itself after the subtype.
struct THandlerCase {
  const char* Name;
  std::vector<TFixtureFile> Files;
  std::vector<std::string> Types;  // asked for, in order
  bool Expected;
};

// In the subfolder case the removed association names viewer.desktop. The entry in kde/ still
// counts because its id carries the "kde-" prefix. In the TryExec cases, /bin/sh stands for a
// program that exists on the machine.
const THandlerCase HandlerCases[] = {
    {"nothing installed", {}, {"text/plain"}, false},
    {"an entry lists the type",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer %f\nMimeType=text/plain;\n")}},
     {"text/plain"},
     true},
    {"types compare without regard to case",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer %f\nMimeType=Text/Plain\n")}},
     {"TEXT/plain"},
     true},
    {"an entry for another type only",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer %f\nMimeType=image/png;\n")}},
     {"text/plain", "application/octet-stream"},
     false},
    {"a parent type's application counts",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer %f\nMimeType=text/plain;\n")}},
     {"text/x-makefile", "text/plain"},
     true},
    {"an entry in a subfolder has an id with a dash",
     {{"system/applications/kde/viewer.desktop", Entry("Exec=viewer\nMimeType=text/plain;\n")},
      {"config/mimeapps.list", "[Removed Associations]\ntext/plain=viewer.desktop;\n"}},
     {"text/plain"},
     true},
    {"without Exec it is no application",
     {{"system/applications/viewer.desktop", Entry("MimeType=text/plain;\n")}},
     {"text/plain"},
     false},
    {"a link is no application",
     {{"system/applications/viewer.desktop",
       "[Desktop Entry]\nType=Link\nURL=https://example.org\nExec=x\nMimeType=text/plain;\n"}},
     {"text/plain"},
     false},
    {"a missing TryExec program hides it",
     {{"system/applications/viewer.desktop",
       Entry("Exec=viewer\nTryExec=/nonexistent/viewer\nMimeType=text/plain;\n")}},
     {"text/plain"},
     false},
    {"an existing TryExec program keeps it",
     {{"system/applications/viewer.desktop",
       Entry("Exec=sh\nTryExec=/bin/sh\nMimeType=text/plain;\n")}},
     {"text/plain"},
     true},
    {"a hidden entry in the data home hides the system's of the same id",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer\nMimeType=text/plain;\n")},
      {"user/applications/viewer.desktop", Entry("Exec=viewer\nHidden=true\n")}},
     {"text/plain"},
     false},
    {"the MimeType key of another group does not count",
     {{"system/applications/viewer.desktop",
       Entry("Exec=viewer\n") + "[Desktop Action new]\nExec=viewer\nMimeType=text/plain;\n"}},
     {"text/plain"},
     false},
    {"a removed association hides the entry's own claim",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer\nMimeType=text/plain;\n")},
      {"config/mimeapps.list", "[Removed Associations]\ntext/plain=viewer.desktop;\n"}},
     {"text/plain"},
     false},
    {"an added association makes a handler",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer\n")},
      {"config/mimeapps.list", "[Added Associations]\ntext/plain=gone.desktop;viewer.desktop;\n"}},
     {"text/plain"},
     true},
    {"an association to an application not installed does not",
     {{"config/mimeapps.list",
       "[Default Applications]\ntext/plain=gone.desktop\n[Added Associations]\n"
       "text/plain=gone.desktop;\n"}},
     {"text/plain"},
     false},
    {"a default stands even where removed",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer\n")},
      {"config/mimeapps.list",
       "[Removed Associations]\ntext/plain=viewer.desktop;\n"
       "[Default Applications]\ntext/plain=viewer.desktop\n"}},
     {"text/plain"},
     true},
    {"the data folders' lists count, and the desktop's own list",
     {{"system/applications/viewer.desktop", Entry("Exec=viewer\n")},
      {"system/applications/test-mimeapps.list",
       "# comment\n[Added Associations]\n text/plain = viewer.desktop ;\n"}},
     {"text/plain"},
     true},
};

// The config folder is listed before the application folders, and the user folder before the
// system one in both lists. The Hidden case relies on the user folder coming first. Desktops holds
// "test", so test-mimeapps.list is read.
TMimeAppDirs FixtureDirs(const TTempTree& Tree) {
  TMimeAppDirs Dirs;
  Dirs.ListFolders = {Tree.Narrow("config"), Tree.Narrow("user/applications"),
                      Tree.Narrow("system/applications")};
  Dirs.ApplicationFolders = {Tree.Narrow("user/applications"), Tree.Narrow("system/applications")};
  Dirs.Desktops = {"test"};
  return Dirs;
}

// Each case builds a fresh tree, so no case sees another's files. The three folders exist even
// when a case puts nothing in them.
TEST(MimeApps, FindsAnApplicationForTheType) {
  for (const THandlerCase& Case : HandlerCases) {
    SCOPED_TRACE(Case.Name);
    TTempTree Tree;
    Tree.Folder("config");
    Tree.Folder("user/applications");
    Tree.Folder("system/applications");
    for (const TFixtureFile& File : Case.Files)
      Tree.File(File.Path, File.Content);
    // The fixture folders are passed directly, so the result does not depend on the environment or
    // on what is installed.
    EXPECT_EQ(HasMimeHandler(Case.Types, FixtureDirs(Tree)), Case.Expected);
  }
}

// HOME is fixed so the defaults are predictable. The first block unsets every XDG variable. Config
// folders then default to ~/.config and /etc/xdg, and data folders to ~/.local/share,
// /usr/local/share and /usr/share, each with "applications" appended.
TEST(MimeApps, FoldersComeFromTheEnvironment) {
  TScopedEnv Home("HOME", "/home/someone");
  {
    TScopedEnv ConfigHome("XDG_CONFIG_HOME", std::nullopt);
    TScopedEnv ConfigDirs("XDG_CONFIG_DIRS", std::nullopt);
    TScopedEnv DataHome("XDG_DATA_HOME", std::nullopt);
    TScopedEnv DataDirs("XDG_DATA_DIRS", std::nullopt);
    TScopedEnv Desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    const TMimeAppDirs Dirs = MimeAppDirsFromEnvironment();
    // ListFolders is the config folders followed by the application folders.
    EXPECT_EQ(Dirs.ListFolders,
              (std::vector<std::string>{
                  "/home/someone/.config", "/etc/xdg", "/home/someone/.local/share/applications",
                  "/usr/local/share/applications", "/usr/share/applications"}));
    EXPECT_EQ(
        Dirs.ApplicationFolders,
        (std::vector<std::string>{"/home/someone/.local/share/applications",
                                  "/usr/local/share/applications", "/usr/share/applications"}));
    EXPECT_TRUE(Dirs.Desktops.empty());
  }
  {
    // Relative folders are ignored, as the base directory spec says.
    TScopedEnv ConfigHome("XDG_CONFIG_HOME", "/c");
    // The empty entry between the two colons and the relative one are both dropped.
    TScopedEnv ConfigDirs("XDG_CONFIG_DIRS", "/d1::relative:/d2");
    // The relative data home falls back to the default under HOME instead of being skipped.
    TScopedEnv DataHome("XDG_DATA_HOME", "relative");
    TScopedEnv DataDirs("XDG_DATA_DIRS", "/s");
    TScopedEnv Desktop("XDG_CURRENT_DESKTOP", "KDE:Plasma");
    const TMimeAppDirs Dirs = MimeAppDirsFromEnvironment();
    EXPECT_EQ(Dirs.ListFolders, (std::vector<std::string>{"/c", "/d1", "/d2",
                                                          "/home/someone/.local/share/applications",
                                                          "/s/applications"}));
    EXPECT_EQ(
        Dirs.ApplicationFolders,
        (std::vector<std::string>{"/home/someone/.local/share/applications", "/s/applications"}));
    // XDG_CURRENT_DESKTOP is split at ':' and each name is lowercased.
    EXPECT_EQ(Dirs.Desktops, (std::vector<std::string>{"kde", "plasma"}));
  }
}

}  // namespace
