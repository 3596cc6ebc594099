#include "shell/posixMimeApps.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/AsciiText.h"

namespace {

// A desktop entry or mimeapps.list larger than this is not one.
constexpr std::uintmax_t MaxKeyFileSize = 1024 * 1024;

// Key-file lines may end in CR LF.
std::string_view Trim(std::string_view Text) {
  return AsciiTrim(Text, " \t\r");
}

// The non-empty parts of a ':'-separated list.
std::vector<NarrowString> SplitColons(std::string_view List) {
  std::vector<NarrowString> Parts;
  while (true) {
    const std::size_t Colon = List.find(':');
    if (Colon != 0 && !List.empty()) Parts.emplace_back(List.substr(0, Colon));
    if (Colon == std::string_view::npos) return Parts;
    List.remove_prefix(Colon + 1);
  }
}

// A list value: items separated by ';', where "\;" stands for a ';' inside an item. Items are
// trimmed; empty ones are dropped.
std::vector<NarrowString> SplitList(std::string_view Value) {
  std::vector<NarrowString> Items;
  NarrowString Item;
  const auto Flush = [&] {
    const std::string_view Trimmed = Trim(Item);
    if (!Trimmed.empty()) Items.emplace_back(Trimmed);
    Item.clear();
  };
  for (std::size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] == '\\' && I + 1 < Value.size() && Value[I + 1] == ';') {
      Item += ';';
      ++I;
    } else if (Value[I] == ';') {
      Flush();
    } else {
      Item += Value[I];
    }
  }
  Flush();
  return Items;
}

// The keys of a key file (desktop entry, mimeapps.list): group -> key -> raw value. The first
// occurrence of a group or key counts. False when the file cannot be read.
using TKeyFile = std::map<NarrowString, std::map<NarrowString, NarrowString>>;

bool ReadKeyFile(const std::filesystem::path& Path, TKeyFile& Out) {
  std::error_code Error;
  const std::uintmax_t Size = std::filesystem::file_size(Path, Error);
  if (Error || Size > MaxKeyFileSize) return false;
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::set<NarrowString> Seen;
  std::map<NarrowString, NarrowString>* Group = nullptr;
  NarrowString Line;
  while (std::getline(In, Line)) {
    const std::string_view Text = Trim(Line);
    if (Text.empty() || Text.front() == '#') continue;
    if (Text.front() == '[') {
      const std::size_t Close = Text.find(']');
      const NarrowString Name(Text.substr(1, Close == std::string_view::npos ? 0 : Close - 1));
      // A group given twice: only its first part counts.
      Group = Seen.insert(Name).second ? &Out[Name] : nullptr;
      continue;
    }
    const std::size_t Equals = Text.find('=');
    if (Group == nullptr || Equals == std::string_view::npos) continue;
    Group->emplace(NarrowString(Trim(Text.substr(0, Equals))),
                   NarrowString(Trim(Text.substr(Equals + 1))));
  }
  return true;
}

const NarrowString* Value(const TKeyFile& File, const char* Group, const char* Key) {
  const auto G = File.find(Group);
  if (G == File.end()) return nullptr;
  const auto K = G->second.find(Key);
  return K == G->second.end() ? nullptr : &K->second;
}

// True when the TryExec program can be run: an absolute path that is executable, or a name
// found executable in one of $PATH's folders.
bool ProgramExists(const NarrowString& Program) {
  if (Program.find('/') != NarrowString::npos) return ::access(Program.c_str(), X_OK) == 0;
  const char* Path = std::getenv("PATH");
  for (const NarrowString& Folder : SplitColons(Path != nullptr ? Path : "/usr/local/bin:/usr/bin"))
    if (::access((Folder + "/" + Program).c_str(), X_OK) == 0) return true;
  return false;
}

// One installed application: the MIME types its entry lists (lower-cased).
struct TApplication {
  std::vector<NarrowString> MimeTypes;
};

// Every usable desktop entry of the applications folders, by desktop id (the path below the
// applications folder with '/' turned into '-'); the first folder that has an id decides it.
std::map<NarrowString, TApplication> InstalledApplications(const TMimeAppDirs& Dirs) {
  namespace fs = std::filesystem;
  std::map<NarrowString, TApplication> Apps;
  std::set<NarrowString> Decided;  // ids seen, usable or not
  for (const NarrowString& Folder : Dirs.ApplicationFolders) {
    std::error_code Error;
    for (fs::recursive_directory_iterator
             It(Folder, fs::directory_options::skip_permission_denied, Error),
         End;
         !Error && It != End; It.increment(Error)) {
      const fs::path& Path = It->path();
      if (Path.extension() != ".desktop") continue;
      std::error_code Ignored;
      NarrowString Id = Path.lexically_relative(Folder).string();
      std::replace(Id.begin(), Id.end(), '/', '-');
      if (!Decided.insert(Id).second) continue;
      TKeyFile File;
      if (!It->is_regular_file(Ignored) || !ReadKeyFile(Path, File)) continue;
      const NarrowString* Type = Value(File, "Desktop Entry", "Type");
      const NarrowString* Exec = Value(File, "Desktop Entry", "Exec");
      const NarrowString* Hidden = Value(File, "Desktop Entry", "Hidden");
      const NarrowString* TryExec = Value(File, "Desktop Entry", "TryExec");
      if (Type == nullptr || *Type != "Application" || Exec == nullptr || Exec->empty()) continue;
      if (Hidden != nullptr && *Hidden == "true") continue;
      if (TryExec != nullptr && !TryExec->empty() && !ProgramExists(*TryExec)) continue;
      TApplication App;
      if (const NarrowString* Types = Value(File, "Desktop Entry", "MimeType"))
        for (const NarrowString& MimeType : SplitList(*Types))
          App.MimeTypes.push_back(AsciiLower(MimeType));
      Apps.emplace(std::move(Id), std::move(App));
    }
  }
  return Apps;
}

// The mimeapps.list files in precedence order: per folder, the desktop-specific ones first.
std::vector<TKeyFile> MimeAppsLists(const TMimeAppDirs& Dirs) {
  std::vector<TKeyFile> Lists;
  for (const NarrowString& Folder : Dirs.ListFolders) {
    std::vector<NarrowString> Names;
    for (const NarrowString& Desktop : Dirs.Desktops)
      Names.push_back(Desktop + "-mimeapps.list");
    Names.push_back("mimeapps.list");
    for (const NarrowString& Name : Names) {
      TKeyFile File;
      if (ReadKeyFile(std::filesystem::path(Folder) / Name, File)) Lists.push_back(std::move(File));
    }
  }
  return Lists;
}

// The ids that a group of a list file names for Type (keys compared without regard to case).
std::vector<NarrowString> Associated(const TKeyFile& File, const char* Group,
                                     const NarrowString& Type) {
  const auto G = File.find(Group);
  if (G == File.end()) return {};
  for (const auto& [Key, Ids] : G->second)
    if (AsciiLower(Key) == Type) return SplitList(Ids);
  return {};
}

// The folders of a path list variable, absolute ones only, or the default when it is unset or
// empty.
std::vector<NarrowString> FolderList(const char* Variable, std::string_view Default) {
  const char* Env = std::getenv(Variable);
  std::vector<NarrowString> Folders;
  for (NarrowString& Folder :
       SplitColons(Env != nullptr && Env[0] != 0 ? std::string_view(Env) : Default))
    if (Folder.front() == '/') Folders.push_back(std::move(Folder));
  return Folders;
}

// $Variable when it holds an absolute path, else $HOME followed by Fallback; empty without HOME.
NarrowString HomeFolder(const char* Variable, const char* Fallback) {
  const char* Env = std::getenv(Variable);
  if (Env != nullptr && Env[0] == '/') return Env;
  const char* Home = std::getenv("HOME");
  if (Home == nullptr || Home[0] != '/') return NarrowString();
  return NarrowString(Home) + Fallback;
}

}  // namespace

TMimeAppDirs MimeAppDirsFromEnvironment() {
  TMimeAppDirs Dirs;
  const NarrowString ConfigHome = HomeFolder("XDG_CONFIG_HOME", "/.config");
  const NarrowString DataHome = HomeFolder("XDG_DATA_HOME", "/.local/share");
  if (!ConfigHome.empty()) Dirs.ListFolders.push_back(ConfigHome);
  for (NarrowString& Folder : FolderList("XDG_CONFIG_DIRS", "/etc/xdg"))
    Dirs.ListFolders.push_back(std::move(Folder));
  if (!DataHome.empty()) Dirs.ApplicationFolders.push_back(DataHome + "/applications");
  for (const NarrowString& Folder : FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
    Dirs.ApplicationFolders.push_back(Folder + "/applications");
  for (const NarrowString& Folder : Dirs.ApplicationFolders)
    Dirs.ListFolders.push_back(Folder);
  if (const char* Current = std::getenv("XDG_CURRENT_DESKTOP"))
    for (const NarrowString& Desktop : SplitColons(Current))
      Dirs.Desktops.push_back(AsciiLower(Desktop));
  return Dirs;
}

bool HasMimeHandler(const std::vector<NarrowString>& Types, const TMimeAppDirs& Dirs) {
  const std::map<NarrowString, TApplication> Apps = InstalledApplications(Dirs);
  const std::vector<TKeyFile> Lists = MimeAppsLists(Dirs);
  for (const NarrowString& AnyCase : Types) {
    const NarrowString Type = AsciiLower(AnyCase);
    // A removal hides an application's own claim and the additions of lists of lower
    // precedence; a default always stands.
    std::set<NarrowString> Removed;
    for (const TKeyFile& List : Lists) {
      for (const NarrowString& Id : Associated(List, "Default Applications", Type))
        if (Apps.count(Id) != 0) return true;
      for (const NarrowString& Id : Associated(List, "Added Associations", Type))
        if (Apps.count(Id) != 0 && Removed.count(Id) == 0) return true;
      for (NarrowString& Id : Associated(List, "Removed Associations", Type))
        Removed.insert(std::move(Id));
    }
    for (const auto& [Id, App] : Apps)
      if (Removed.count(Id) == 0 &&
          std::find(App.MimeTypes.begin(), App.MimeTypes.end(), Type) != App.MimeTypes.end())
        return true;
  }
  return false;
}
