// File-type descriptions for the result list's Type column, cached by a key per kind of entry so
// that the system is asked once per key (compared without regard to case) for the whole run.
// Main thread only; no lock.
//
// The key of a path (see TypeCacheKey):
//  - a file with an extension: its extension, as the shell types files by it ("a.TXT" and
//    "b.txt" share ".txt");
//  - a file without one: its whole name where the system's type database has a pattern for it
//    (shared-mime-info knows "Makefile", "README*" and "core"), else the empty key, which all
//    other such files share; on Windows, where the shell goes by extension, always the empty key;
//  - a folder, a pipe, a socket, a character or a block device: one key per kind, whatever the
//    name (a folder "lib.d" does not share ".d" with files).
// A path that names nothing is keyed as a file.
#pragma once

#include <memory>
#include <vector>

#include "engine/HashTypes.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

// One cached description.
class TTypeDescr : public TObject {
 public:
  WideString TypeName;  // empty when none was obtained
};

// The provider seam: asks the system for type descriptions.
class TSystemShellInfo {
 public:
  virtual ~TSystemShellInfo() = default;
  // The description of the entry at Path, as the system types it (by its kind, name and content).
  virtual WideString GetTypeName(const WideString& Path) = 0;
  // Whether the system's type database has a pattern for Name, the whole name of a file without
  // an extension ("Makefile", or "README1" through a pattern "README*"), compared without regard
  // to case. Asked for every such file the cache meets, so it must be cheap. None by default.
  virtual bool HasNamePattern(const WideString& Name) {
    (void)Name;
    return false;
  }
  // The description of every file without an extension whose name has no pattern: what the
  // database says for such a name alone, told without reading any file, so that it does not
  // depend on which of them the cache met first. Empty by default.
  virtual WideString GetUnpatternedTypeName() { return WideString(); }
  // The description of a folder, pipe, socket or device (Kind) such as Path: by default Path's
  // own, for a system that describes such entries by their path.
  virtual WideString GetKindTypeName(TEntryKind Kind, const WideString& Path) {
    (void)Kind;
    return GetTypeName(Path);
  }
};

// The platform's provider (Windows: the shell's SHGetFileInfoA; Linux: shared-mime-info).
std::unique_ptr<TSystemShellInfo> CreateSystemShellInfo();

// Whether files without an extension are keyed by their whole name where the type database has
// a pattern for it: on Linux, where the database matches names; not on Windows, where the shell
// goes by extension. Defined beside the platform's CreateSystemShellInfo.
extern const bool KeyFilesByWholeName;

// The cache key of Path, an entry of that Kind. Names: for a file without an extension, the
// provider whose HasNamePattern tells whether its whole name is its key; null gives the empty
// key to every such file. Keys of folders and special files start with '/', which no extension
// (that starts with '.') and no file name holds, so no two rules meet.
WideString TypeCacheKey(const WideString& Path, TEntryKind Kind, TSystemShellInfo* Names);

class TShellUtils {
 public:
  // WholeNames: the rule for files without an extension (tests use either on any system).
  explicit TShellUtils(bool WholeNames = KeyFilesByWholeName);
  virtual ~TShellUtils();  // frees the provider before the descriptions
  TShellUtils(const TShellUtils&) = delete;
  TShellUtils& operator=(const TShellUtils&) = delete;

  // The description for a file or folder path: the cached one for its key, or the provider's
  // answer, cached: for this path, or, for the empty key under the whole-names rule, its
  // GetUnpatternedTypeName. Without a provider, empty (and cached empty). Looks at the entry
  // once (one stat, links followed) to tell its kind.
  WideString GetTypeName(const WideString& Path);
  // The same for an entry whose kind is known already (a hit carries the listing's): no stat.
  WideString GetTypeName(const WideString& Path, TEntryKind Kind);

  std::unique_ptr<TSystemShellInfo> ShellInfo;  // null after construction; owned

 private:
  const bool FWholeNames;
  // The descriptions, one per key, owned here; Cache maps each key to its description.
  std::vector<std::unique_ptr<TTypeDescr>> FDescriptions;
  THashTable Cache;
};
