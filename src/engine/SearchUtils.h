// Parsing of the "Files to Find" text into the list of names to search for.
//
// One name per line, or several separated by commas; double quotes around a name that holds a
// comma. Names are not validated and have no wildcards. The functions keep no state.
//
// One scanner reads both kinds of text: UTF-16 code units (the window's box) and narrow bytes
// (the command line's texts and files). The separators and the characters trimmed are ASCII, and
// no byte of a multi-byte character is ASCII (UTF-8 continuation bytes are 0x80 and up, the trail
// bytes of the Windows double-byte code pages 0x40 and up), so the bytes of a narrow text split
// at the same places as its UTF-16 form, into the same names.
#pragma once

#include <functional>
#include <string_view>

#include "platform/Text.h"

// How the scan of a names text ended.
enum class TNamesEnd {
  Parsed,      // at the end of the text, outside quotes
  Empty,       // the text is empty: no name
  StrayQuote,  // at a quote inside an unquoted name: that name and the rest are dropped
  OpenQuote,   // at the end, inside a quote never closed: the rest was taken as one name
};

// Hands each name of Text, cleaned (CleanFileName) and not empty, to OnName in the order written.
// The view lasts for the call only. A line break inside quotes is part of the name, as a comma
// after a name or as a blank after a comma.
TNamesEnd ScanFileNames(std::u16string_view Text,
                        const std::function<void(std::u16string_view Name)>& OnName);
TNamesEnd ScanFileNames(std::string_view Text,
                        const std::function<void(std::string_view Name)>& OnName);

// Appends the names of Text, converted to narrow text, to Names (never clears, sorts or
// de-duplicates it). False for an empty text, or when the scan stopped at a quote inside an
// unquoted name (the names appended before it stay); true otherwise.
bool ParseFileNames(std::u16string_view Text, TStringList& Names);

// Text without one enclosing pair of quotes (tested before trimming) and without leading and
// trailing characters whose code is 32 or less.
WideString CleanFileName(std::u16string_view Text);
