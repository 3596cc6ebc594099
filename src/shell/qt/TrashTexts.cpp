/*
 * Builds the English texts of the trash dialogs: one item is named by its last component in curly
 * quotes, several by their count, and the details pair every full path with its reason.
 */
#include "shell/qt/TrashTexts.h"

#include <string>
#include <string_view>

#include "platform/PathName.h"

namespace {

// The count is spelt in ASCII digits, widened one code unit each.
WideString Number(std::size_t Value) {
  const std::string Digits = std::to_string(Value);
  return WideString(Digits.begin(), Digits.end());
}

WideString Quoted(const WideString& Path) {
  return ConcatWide({u"\u201C", DisplayName(Path), u"\u201D"});
}

}  // namespace

WideString DisplayName(const WideString& Path) {
  std::size_t End = Path.size();
  // Trailing separators are dropped but never the first character, so "/" stays "/"; "a/b//" ends
  // with End 3 and passes "a/b" on.
  while (End > 1 && Path[End - 1] == PathDelimiter)
    --End;
  if (End <= 1) return Path.substr(0, End);  // "", a one-character name, or the root itself
  return WideString(LastPathComponent(std::u16string_view(Path).substr(0, End)));
}

WideString TrashQuestion(const std::vector<WideString>& Paths) {
  if (Paths.size() == 1) return ConcatWide({u"Move ", Quoted(Paths[0]), u" to the trash?"});
  return ConcatWide({u"Move ", Number(Paths.size()), u" items to the trash?"});
}

WideString TrashFailureSummary(const std::vector<TTrashFailure>& Failures) {
  if (Failures.size() == 1)
    return ConcatWide({Quoted(Failures[0].Path), u" could not be moved to the trash."});
  return ConcatWide({Number(Failures.size()), u" items could not be moved to the trash."});
}

WideString TrashFailureDetails(const std::vector<TTrashFailure>& Failures) {
  WideString Text;
  for (const TTrashFailure& Failure : Failures) {
    // The newline goes only between entries, so the text never ends with one.
    if (!Text.empty()) Text += u'\n';
    Text += ConcatWide({Failure.Path, u": ", NarrowToWide(Failure.Reason)});
  }
  return Text;
}
