// File-type descriptions for the result list's Type column, cached by extension so that the
// system is asked once per extension (compared without regard to case) for the whole run.
// Main thread only; no lock.
#pragma once

#include <memory>

#include "engine/HashTypes.h"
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

class TShellUtils {
 public:
  TShellUtils();
  virtual ~TShellUtils();  // frees the provider, then every description
  TShellUtils(const TShellUtils&) = delete;
  TShellUtils& operator=(const TShellUtils&) = delete;

  // The description for a file or folder path: the cached one for its extension, or the
  // provider's answer for this path, cached. Without a provider, empty (and cached empty).
  WideString GetTypeName(const WideString& Path);

  std::unique_ptr<TSystemShellInfo> ShellInfo;  // null after construction; owned

 private:
  THashTable Cache;  // extension -> TTypeDescr (owned through Clear(true))
};
