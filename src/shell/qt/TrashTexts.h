// The texts of the move-to-trash confirmation and of its failure report, worded like a desktop's.
// Plain functions without Qt, so that tests read them directly.
#pragma once

#include <vector>

#include "platform/Text.h"

// The name shown for a path: its last component (trailing separators ignored).
WideString DisplayName(const WideString& Path);

// "Move “NAME” to the trash?" for one item, "Move N items to the trash?" for several.
WideString TrashQuestion(const std::vector<WideString>& Paths);

// Labels of the confirmation's buttons; Cancel is the default.
inline constexpr char16_t TrashAcceptLabel[] = u"Move to Trash";
inline constexpr char16_t TrashCancelLabel[] = u"Cancel";
inline constexpr char16_t TrashTitle[] = u"Move to Trash";

// One item that stayed where it was, with the reason.
struct TTrashFailure {
  WideString Path;
  NarrowString Reason;
};

// "“NAME” could not be moved to the trash." for one item, "N items could not be moved to the
// trash." for several.
WideString TrashFailureSummary(const std::vector<TTrashFailure>& Failures);

// One line per item: its full path, a colon and the reason.
WideString TrashFailureDetails(const std::vector<TTrashFailure>& Failures);
