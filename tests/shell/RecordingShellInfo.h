// A stand-in type provider for the TShellUtils tests: it records every path it is asked about
// and answers "<path>", so each description shows which path decided it. Its type database has a
// pattern for the whole names in NamePatterns only; the description of the other files without
// an extension is recorded and answered as that of the path UnpatternedMark.
#pragma once

#include <algorithm>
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

// Stands for GetUnpatternedTypeName among the recorded paths (no test's path is written so).
inline const WideString UnpatternedMark = u"(no pattern)";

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
  bool HasNamePattern(const WideString& Name) override {
    const auto Lower = [](WideString Text) {
      LowerCaseWide(Text.data(), Text.size());
      return Text;
    };
    return std::any_of(NamePatterns.begin(), NamePatterns.end(),
                       [&](const WideString& Pattern) { return Lower(Pattern) == Lower(Name); });
  }
  WideString GetUnpatternedTypeName() override {
    FAsked.push_back(UnpatternedMark);
    return RecordedAnswer(UnpatternedMark);
  }

  std::vector<WideString> NamePatterns;  // whole names, compared without regard to case

 private:
  std::vector<WideString>& FAsked;
  bool* FDestroyed;
};
