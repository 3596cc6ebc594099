// Reading a file of names: the command line's -f and the files dropped on the window's names box
// read names the same way. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Text.h"

// The largest names text taken from one file: a larger (or endless) one is refused, not read to
// its end.
inline constexpr std::size_t MaxNamesFileBytes = std::size_t{32} << 20;

// Reads the bytes of the names file at Path ("-": standard input) into Text. False with Error
// (the reason, without the path) when it cannot be read or is larger than MaxNamesFileBytes.
bool ReadNamesFileBytes(const std::string& Path, std::string& Text, std::string& Error);
// Reads the names file at Path into Text as UTF-8 (ReadNamesFileBytes, then DecodeNamesText).
// False with Error (the reason, without the path) when it cannot be read, is larger than
// MaxNamesFileBytes or is not a names text.
bool ReadNamesFile(const std::string& Path, std::string& Text, std::string& Error);

// Makes a names file's bytes UTF-8 text: a UTF-8 byte-order mark is dropped; UTF-16 with its
// mark (either byte order) is converted (an unpaired surrogate becomes U+FFFD). Other text with
// NUL bytes is refused with what was found: binary data, or UTF-16 without a mark (which would
// otherwise be searched for with NUL bytes in every name).
bool DecodeNamesText(std::string& Text, std::string& Error);

// Wide text of UTF-8: a byte that is not part of valid UTF-8 becomes U+DC80..U+DCFF (the byte
// it was), as a Linux name that is not UTF-8 does in platform/Text.h.
WideString WideOfUtf8(std::string_view Text);
