// The parts of a path as text, without asking the file system. Thread-safe.
#pragma once

#include <string_view>

// The last component of Path: the text after its last PathDelimiter, or the whole path when it
// holds none; empty when Path ends with the separator. A view into Path.
std::u16string_view LastPathComponent(std::u16string_view Path);
std::string_view LastPathComponent(std::string_view Path);
