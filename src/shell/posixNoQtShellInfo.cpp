// The type provider of builds without Qt (the ThreadSanitizer build): folders are "folder",
// everything else has no description.
#include "platform/FileSystem.h"
#include "shell/sysShellUtils.h"

namespace {

class TPlainShellInfo final : public TSystemShellInfo {
 public:
  WideString GetTypeName(const WideString& Path) override {
    return FolderExistsWide(Path) ? WideString(u"folder") : WideString();
  }
};

}  // namespace

const bool KeyFilesByWholeName = true;

std::unique_ptr<TSystemShellInfo> CreateSystemShellInfo() {
  return std::make_unique<TPlainShellInfo>();
}
