// File-type descriptions for the result list's Type column, cached by a key per kind of entry so
// that the system is asked once per key (compared without regard to case) for the whole run.
// Main thread only; no lock.
//
// The key of a path (see TypeCacheKey):
//  - a file with an extension: its extension, as the shell types files by it ("a.TXT" and
//    "b.txt" share ".txt");
//  - a file without one: the empty key, or its whole name where the system's type database
//    matches whole names (shared-mime-info knows "Makefile" and "README"); the names are those
//    searched for, so the cache stays small;
//  - a folder, a pipe, a socket, a character or a block device: one key per kind, whatever the
//    name (a folder "lib.d" does not share ".d" with files).
// A path that names nothing is keyed as a file.
#pragma once

#include <memory>

#include "engine/HashTypes.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

// One cached description.
class TTypeDescr : public TObject {
 public:
  WideString TypeName;  // empty when none was obtained
};

// The provider seam: asks the system for the type description of one path.
class TSystemShellInfo {
 public:
  virtual ~TSystemShellInfo() = default;
  virtual WideString GetTypeName(const WideString& Path) = 0;
};

// The platform's provider (Windows: the shell's SHGetFileInfoA; Linux: shared-mime-info).
std::unique_ptr<TSystemShellInfo> CreateSystemShellInfo();

// Whether files without an extension are keyed by their whole name on this system: on Linux,
// where the type database matches names; not on Windows, where the shell goes by extension.
#ifdef _WIN32
inline constexpr bool KeyFilesByWholeName = false;
#else
inline constexpr bool KeyFilesByWholeName = true;
#endif

// The cache key of Path, an entry of that Kind. Keys of folders and special files start with
// '/', which no extension (that starts with '.') and no file name holds, so no two rules meet.
WideString TypeCacheKey(const WideString& Path, TEntryKind Kind, bool WholeNames);

class TShellUtils {
 public:
  // WholeNames: the rule for files without an extension (tests use either on any system).
  explicit TShellUtils(bool WholeNames = KeyFilesByWholeName);
  virtual ~TShellUtils();  // frees the provider, then every description
  TShellUtils(const TShellUtils&) = delete;
  TShellUtils& operator=(const TShellUtils&) = delete;

  // The description for a file or folder path: the cached one for its key, or the provider's
  // answer for this path, cached. Without a provider, empty (and cached empty). Looks at the
  // entry once (one stat, links followed) to tell its kind.
  WideString GetTypeName(const WideString& Path);

  std::unique_ptr<TSystemShellInfo> ShellInfo;  // null after construction; owned

 private:
  const bool FWholeNames;
  THashTable Cache;  // key -> TTypeDescr (owned through Clear(true))
};
