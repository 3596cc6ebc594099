// Text services of the operating system, behind one facade for every target.
//
// Wide strings are UTF-16 (std::u16string). Narrow strings are the system's narrow encoding:
//  - Windows: the active code page, UTF-8 in our programs (their manifests ask for it; Windows
//    10 1903 and later), else the ANSI code page. A character the other side cannot hold becomes
//    U+0001 (narrow: byte 0x01), which no Windows name holds, never a best-fit look-alike
//    (platform/winText.h).
//  - Linux: the file system's bytes, UTF-8 by convention. The conversion is lossless for any
//    byte sequence: a byte that is not part of valid UTF-8 becomes the lone surrogate
//    U+DC80..U+DCFF and converts back to the same byte, so every name can be shown, matched,
//    opened and deleted by its exact bytes.
//
// All functions are thread-safe and keep no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using WideString = std::u16string;
using NarrowString = std::string;

// The ordered list of narrow strings that the window, the names parser and the search share.
using TStringList = std::vector<NarrowString>;

// The separator of path components: '\\' on Windows, '/' elsewhere.
#ifdef _WIN32
inline constexpr char16_t PathDelimiter = u'\\';
#else
inline constexpr char16_t PathDelimiter = u'/';
#endif

// Conversions. The out-parameter forms reuse the capacity of `Out` (hot paths).
WideString NarrowToWide(std::string_view Text);
NarrowString WideToNarrow(std::u16string_view Text);
void NarrowToWide(std::string_view Text, WideString& Out);
void WideToNarrow(std::u16string_view Text, NarrowString& Out);

// Maps every UTF-16 code unit of [Text, Text + Length) to its lower case in place, one code unit
// at a time and independent of the process locale (Windows: CharLowerBuffW; Linux: the Unicode
// simple lower-case mapping; surrogates stay as they are).
void LowerCaseWide(char16_t* Text, std::size_t Length);

// True when two keys of the same length `Length` are equal for the system's key comparison
// (Windows: CompareStringW under LOCALE_USER_DEFAULT reports them equal; Linux: equal code
// units). Callers compare lengths first.
bool SameKeyText(const char16_t* A, const char16_t* B, std::size_t Length);

// The pieces one after another, for messages. Built by appending: GCC 12 at -O3 warns wrongly
// (-Wrestrict) about u"literal" + std::u16string temporaries.
WideString ConcatWide(std::initializer_list<std::u16string_view> Pieces);

// Ordinal byte order of two narrow strings: the first differing byte (unsigned) decides, else the
// shorter string comes first. Negative, zero or positive.
int CompareBytes(std::string_view A, std::string_view B);
