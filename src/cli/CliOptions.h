// The command line of searchfiles-cli: its options, parsed into TCliOptions.
//
//   searchfiles-cli [options] [--] [FOLDER...]
//
// Short options may be combined (-l0r) and take their value attached or as the next argument
// (-nTEXT, -n TEXT); long options take theirs after '=' or as the next argument (--names=TEXT,
// --names TEXT). Options and folders may come in any order; "--" ends the options. A lone "-"
// is a folder. Names texts are parsed as the window's "Files to Find" box is (ScanFileNames, on
// their bytes), each text on its own and in the order given.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileFound.h"
#include "engine/HashTypes.h"
#include "engine/SearchThread.h"
#include "engine/StructScanner.h"
#include "platform/Text.h"

struct TCliOptions {
  // Every name of every names text, as given and in order, empty names dropped; not yet built.
  TNameSet Names;
  TStringList Folders;          // as given; "." when none was given
  bool Long = false;            // -l: Name TAB Location TAB Size TAB Type
  bool NullTerminated = false;  // -0: records end with NUL instead of LF
  // --sort; none: the order found
  std::optional<TResultColumn> Sort{};
  bool Reverse = false;     // -r: reverses the sort, or the order found without --sort
  bool Missing = false;     // --missing: print the names that matched nothing
  bool Progress = true;     // cleared by --no-progress
  bool ShowErrors = false;  // --show-errors: folders that could not be listed, on stderr
  int Threads = 0;          // -j, --threads: listing threads; 0 for the engine's default
  // --exclude (names, not yet built), --max-depth, -x: what the walk leaves out.
  TWalkFilter Filter{};
  TReportedKinds Kinds = TReportedKinds::All;  // -t, --type
  bool Help = false;
  bool Version = false;

  bool operator==(const TCliOptions&) const = default;
};

// The most bytes of names text that a command line may give, all -n and -f texts together: a
// million names of thirty bytes fit, and building the name set takes about three times the
// text's size at its peak. A larger text is a usage error.
inline constexpr std::size_t MaxNamesTextBytes = std::size_t{32} << 20;

// Reads a whole names file; Path "-" means standard input. Answers false with an error text
// (the system's reason) when the file cannot be read.
using TNamesFileReader =
    std::function<bool(const std::string& Path, std::string& Text, std::string& Error)>;

struct TCliParseResult {
  bool Ok = false;
  TCliOptions Options;
  std::string Error;  // one line, without the program's name, when !Ok
};

// Parses the arguments after the program's name. A usage error stops at the first fault. With
// --help or --version the rest is not looked at. Otherwise at least one name must remain.
TCliParseResult ParseCommandLine(const std::vector<std::string>& Args,
                                 const TNamesFileReader& ReadNamesFile);

// Text as a message shows it: on one line, every control character (line breaks, tabs, escape
// sequences that would act on a terminal) replaced by '?'.
std::string OneLineText(std::string_view Text);

// The text of --help.
const char* CliHelpText();
