// The Windows text conversions with their code page named, behind NarrowToWide and WideToNarrow
// (which use the process's active code page). Windows only.
//
// A character the target cannot hold becomes UnconvertibleNarrow or UnconvertibleWide (U+0001),
// never a look-alike: no best-fit mapping, so `İ` never becomes `I` and `Ω` never `O`, and the
// narrow text of a path never names another file. U+0001 is no valid character of a Windows
// name, and unlike '?', '*', '<' and '>' no wildcard either: a script that hands such a path to
// a command fails on it instead of matching other files.
//  - UTF-8 (CP_UTF8, the active code page of our programs from Windows 10 1903 on): every
//    Unicode character converts; only a lone surrogate (a name may hold one) has no UTF-8 form,
//    and only bytes that are not UTF-8 have no UTF-16 form.
//  - Any other code page: what the code page lacks, and bytes that are no character of it.
#pragma once

#include "platform/Text.h"

inline constexpr char UnconvertibleNarrow = '\x01';
inline constexpr char16_t UnconvertibleWide = u'\x0001';

void NarrowToWideInCodePage(std::string_view Text, unsigned CodePage, WideString& Out);
void WideToNarrowInCodePage(std::u16string_view Text, unsigned CodePage, NarrowString& Out);
