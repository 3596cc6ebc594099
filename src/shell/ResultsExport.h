// Saving the result list as a CSV file that spreadsheet programs open (RFC 4180), and the safe
// replacement of a file's contents that it uses. Pure functions and plain file I/O, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

// One result row as the list shows it.
struct TExportRow {
  WideString Name, Location, Size, Type;
};

// Windows spreadsheet programs read a CSV file without a byte-order mark in the ANSI code page:
// there the file starts with the UTF-8 mark. Elsewhere UTF-8 is taken for granted.
inline constexpr bool ExportCsvWithBom = PathDelimiter == u'\\';

// The CSV text: UTF-8, the header line "Name,Location,Size,Type", then one line per row in the
// given order; every line ends with CR LF. A field that holds a comma, a double quote, CR or LF
// is put in double quotes, its quotes doubled. With Bom the text starts with EF BB BF.
std::string ResultsCsv(const std::vector<TExportRow>& Rows, bool Bom);

// UTF-8 of UTF-16 text. A lone surrogate U+DC80..U+DCFF stands for the byte it carries (how a
// Linux name that is not UTF-8 reaches wide text, see platform/Text.h) and gives that byte back;
// any other lone surrogate becomes U+FFFD.
std::string Utf8OfWide(std::u16string_view Text);

// Writes Bytes to a new file in Path's folder and, once all of it is written, renames it over
// Path, so that Path holds either its earlier contents or all of the new ones, never a part.
// False with Error (why, in words) when anything failed: Path is then as it was and the new
// file is gone.
bool WriteFileReplacing(const WideString& Path, std::string_view Bytes, WideString& Error);
