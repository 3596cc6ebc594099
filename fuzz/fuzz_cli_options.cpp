// The command line of searchfiles-cli on any arguments: it never faults, a usage error comes
// with a message of one line, and a command line that passes has something to search for and
// somewhere to search. The input is the argument list, NUL-separated. A names file's text is
// its path itself (so the fuzzer shapes both), and a path that starts with '!' cannot be read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace {

bool ReadPathAsText(const std::string& Path, std::string& Text, std::string& Error) {
  if (!Path.empty() && Path[0] == '!') {
    Error = "No such file or directory";
    return false;
  }
  Text = Path;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  std::vector<std::string> Args(1);
  for (std::size_t I = 0; I < Size; ++I) {
    if (Data[I] == 0) {
      Args.emplace_back();
    } else {
      Args.back() += static_cast<char>(Data[I]);
    }
  }
  const TCliParseResult Result = ParseCommandLine(Args, ReadPathAsText);
  if (!Result.Ok) {
    if (Result.Error.empty()) std::abort();
    if (Result.Error.find_first_of("\r\n") != std::string::npos) std::abort();
    return 0;
  }
  const TCliOptions& Options = Result.Options;
  if (Options.Help || Options.Version) return 0;
  if (Options.Names.Size() == 0 || Options.Folders.empty()) std::abort();
  for (std::size_t I = 0; I < Options.Names.Size(); ++I) {
    if (Options.Names.Name(I).empty()) std::abort();
  }
  if (Options.Missing && (Options.Long || Options.Sort.has_value() || Options.Reverse))
    std::abort();
  return 0;
}
