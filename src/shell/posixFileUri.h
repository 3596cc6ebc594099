// File URLs and percent-encoding from the exact bytes of a path, for the freedesktop trash's
// .trashinfo files and for the URLs handed to the desktop (open, drag). Pure functions.
#pragma once

#include <string_view>

#include "platform/Text.h"

// Percent-encodes every byte of Path except the unreserved ASCII characters (letters, digits,
// '-', '_', '.', '~') and '/', with upper-case hex digits. Any byte sequence is accepted (also one
// that is not UTF-8), and decoding gives back the same bytes.
NarrowString PercentEncodePath(std::string_view Path);

// The bytes that a percent-encoded text stands for; a '%' not followed by two hex digits stays
// as it is.
NarrowString PercentDecode(std::string_view Text);

// "file://" followed by the percent-encoded absolute path.
NarrowString FileUrlFromPath(std::string_view AbsolutePath);

// Path itself when it starts with '/', else the current folder joined with Path. Empty when the
// current folder cannot be read.
NarrowString AbsolutePath(const NarrowString& Path);
