// Parsing of the "Files to Find" text into the list of names to search for.
//
// One name per line, or several separated by commas; double quotes around a name that holds a
// comma. Names are not validated and have no wildcards. Both functions keep no state.
#pragma once

#include <string_view>

#include "platform/Text.h"

// Appends the names of Text, converted to narrow text, to Names (never clears, sorts or
// de-duplicates it). False for an empty text, or when the scan stopped at a quote inside an
// unquoted name (the names appended before it stay); true otherwise.
bool ParseFileNames(std::u16string_view Text, TStringList& Names);

// Text without one enclosing pair of quotes (tested before trimming) and without leading and
// trailing characters whose code is 32 or less.
WideString CleanFileName(std::u16string_view Text);
