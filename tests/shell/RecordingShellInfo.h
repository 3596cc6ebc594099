// A stand-in type provider for the TShellUtils tests: it records every path it is asked about
// and answers "<path>", so each description shows which path decided it.
#pragma once

#include <vector>

#include "shell/sysShellUtils.h"

// The stand-in's answer for a path. (Built by appending: GCC 12 warns wrongly about
// literal + string + literal at -O3.)
inline WideString RecordedAnswer(const WideString& Path) {
  WideString Text = u"<";
  Text += Path;
  Text += u'>';
  return Text;
}

class TRecordingShellInfo : public TSystemShellInfo {
 public:
  explicit TRecordingShellInfo(std::vector<WideString>& Asked, bool* Destroyed = nullptr)
      : FAsked(Asked), FDestroyed(Destroyed) {}
  ~TRecordingShellInfo() override {
    if (FDestroyed != nullptr) *FDestroyed = true;
  }
  WideString GetTypeName(const WideString& Path) override {
    FAsked.push_back(Path);
    return RecordedAnswer(Path);
  }

 private:
  std::vector<WideString>& FAsked;
  bool* FDestroyed;
};
