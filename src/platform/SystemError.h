// The text of a system error, one wording for every message of the program. Thread-safe.
#pragma once

#include <string>

// The C library's description of the errno value Error ("No such file or directory"), on every
// target: errno values are the same on Windows, where system_category would take them for
// Windows error codes.
std::string ErrnoText(int Error);
