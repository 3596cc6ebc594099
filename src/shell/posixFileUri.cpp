/*
 * Makes a relative path absolute, doubling the getcwd buffer from 4096 bytes while getcwd reports
 * ERANGE.
 */
#include "shell/posixFileUri.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

NarrowString AbsolutePath(const NarrowString& Path) {
  if (!Path.empty() && Path[0] == '/') return Path;
  std::vector<char> Buffer(4096);
  while (getcwd(Buffer.data(), Buffer.size()) == nullptr) {
    if (errno != ERANGE) return NarrowString();
    Buffer.resize(Buffer.size() * 2);
  }
  NarrowString Result(Buffer.data());
  // The '/' is added only when missing: "/" joined with "a" gives "/a".
  if (Result.empty() || Result.back() != '/') Result += '/';
  return Result + Path;
}
