#include "cli/CliOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/SearchUtils.h"
#include "shell/NamesFile.h"

namespace {

enum class TOptionId {
  Names,
  NamesFile,
  Long,
  Null,
  Sort,
  Reverse,
  Missing,
  NoProgress,
  ShowErrors,
  Threads,
  Exclude,
  OneFileSystem,
  Type,
  MaxDepth,
  Help,
  Version
};

struct TOptionDef {
  char Short;  // 0 when the option has no short form
  const char* Long;
  TOptionId Id;
  bool TakesValue;
};

constexpr TOptionDef OptionDefs[] = {
    {'n', "names", TOptionId::Names, true},
    {'f', "names-file", TOptionId::NamesFile, true},
    {'l', "long", TOptionId::Long, false},
    {'0', "null", TOptionId::Null, false},
    {0, "sort", TOptionId::Sort, true},
    {'r', "reverse", TOptionId::Reverse, false},
    {0, "missing", TOptionId::Missing, false},
    {0, "no-progress", TOptionId::NoProgress, false},
    {'h', "help", TOptionId::Help, false},
    {'V', "version", TOptionId::Version, false},
    {0, "show-errors", TOptionId::ShowErrors, false},
    {'j', "threads", TOptionId::Threads, true},
    {0, "exclude", TOptionId::Exclude, true},
    {'x', "one-file-system", TOptionId::OneFileSystem, false},
    {'t', "type", TOptionId::Type, true},
    {0, "max-depth", TOptionId::MaxDepth, true},
};

const TOptionDef* FindShort(char C) {
  for (const TOptionDef& Def : OptionDefs) {
    if (Def.Short != 0 && Def.Short == C) return &Def;
  }
  return nullptr;
}

const TOptionDef* FindLong(std::string_view Name) {
  for (const TOptionDef& Def : OptionDefs) {
    if (Name == Def.Long) return &Def;
  }
  return nullptr;
}

// How an option is named in messages: as the user wrote it.
std::string Spelling(const TOptionDef& Def, bool AsShort) {
  return AsShort ? std::string("-") + Def.Short : std::string("--") + Def.Long;
}

}  // namespace

std::string OneLineText(std::string_view Text) {
  std::string Out(Text);
  for (char& C : Out) {
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) C = '?';
  }
  return Out;
}

namespace {

// Shortens a user's text for a one-line message.
std::string Excerpt(const std::string& Text) {
  constexpr std::size_t MaxLength = 40;
  std::string Out;
  for (char C : Text.substr(0, MaxLength))
    Out += (C == '\n' || C == '\r') ? ' ' : C;
  if (Text.size() > MaxLength) Out += "...";
  return OneLineText(Out);
}

// The bytes of Text that are commas or line breaks. Counted in blocks of at most 255 into a
// byte, which compilers turn into vector code: the count of a whole names file costs little
// next to its parse.
std::size_t CountSeparators(std::string_view Text) {
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Text.data());
  std::size_t Count = 0;
  for (std::size_t I = 0; I < Text.size();) {
    const std::size_t End = std::min(Text.size(), I + 255);
    unsigned char Block = 0;
    for (; I < End; ++I) {
      const unsigned char C = Bytes[I];
      Block += static_cast<unsigned char>((C == ',') + (C == '\n') + (C == '\r'));
    }
    Count += Block;
  }
  return Count;
}

// A count in decimal digits alone, of at most MaxDigits digits (up to 9), so that it cannot
// overflow whatever the text.
bool ParseCount(const std::string& Value, std::size_t MaxDigits, int32_t& Count) {
  Count = 0;
  if (Value.empty() || Value.size() > MaxDigits) return false;
  for (const char C : Value) {
    if (C < '0' || C > '9') return false;
    Count = Count * 10 + (C - '0');
  }
  return true;
}

class TParser {
 public:
  TParser(TCliOptions& Options, const TNamesFileReader& Reader)
      : FOptions(Options), FReader(Reader) {}

  // Applies one option; false with Error set on a usage error.
  bool Apply(const TOptionDef& Def, bool AsShort, const std::string& Value, std::string& Error) {
    switch (Def.Id) {
      case TOptionId::Names:
        return AddNamesText(Value, "names text '" + Excerpt(Value) + "'", Error);
      case TOptionId::NamesFile: {
        std::string Text, ReadError;
        if (!FReader || !FReader(Value, Text, ReadError)) {
          Error = "cannot read names file '" + OneLineText(Value) + "': " + ReadError;
          return false;
        }
        const std::string Where = "names file '" + OneLineText(Value) + "'";
        std::string DecodeError;
        if (!DecodeNamesText(Text, DecodeError)) {
          Error = Where + ": " + DecodeError;
          return false;
        }
        return AddNamesText(Text, Where, Error);
      }
      case TOptionId::Long:
        FOptions.Long = true;
        return true;
      case TOptionId::Null:
        FOptions.NullTerminated = true;
        return true;
      case TOptionId::Sort:
        if (Value == "name") {
          FOptions.Sort = rcName;
        } else if (Value == "location") {
          FOptions.Sort = rcLocation;
        } else if (Value == "size") {
          FOptions.Sort = rcSize;
        } else if (Value == "type") {
          FOptions.Sort = rcType;
        } else {
          Error = "unknown sort key '" + OneLineText(Value) + "' for " + Spelling(Def, AsShort) +
                  " (name, location, size or type)";
          return false;
        }
        return true;
      case TOptionId::Reverse:
        FOptions.Reverse = true;
        return true;
      case TOptionId::Missing:
        FOptions.Missing = true;
        return true;
      case TOptionId::NoProgress:
        FOptions.Progress = false;
        return true;
      case TOptionId::ShowErrors:
        FOptions.ShowErrors = true;
        return true;
      case TOptionId::Threads: {
        // A count of 1 to 256, in decimal digits alone.
        int32_t Count = 0;
        if (!ParseCount(Value, 3, Count) || Count < 1 || Count > 256) {
          Error = "invalid thread count '" + Excerpt(Value) + "' for " + Spelling(Def, AsShort) +
                  " (1 to 256)";
          return false;
        }
        FOptions.Threads = Count;
        return true;
      }
      case TOptionId::Exclude:
        // One whole name, taken as written: it is compared with each entry's name, never with a
        // path, so one holding a separator could never match.
        if (Value.empty()) {
          Error = "an empty name for " + Spelling(Def, AsShort);
          return false;
        }
        if (Value.find('/') != std::string::npos ||
            (PathDelimiter != u'/' && Value.find('\\') != std::string::npos)) {
          Error = Spelling(Def, AsShort) +
                  " takes the name of a file or folder, left out "
                  "wherever it is, not a path: '" +
                  Excerpt(Value) + "'";
          return false;
        }
        FOptions.Filter.Excluded.AddNarrow(Value);
        return true;
      case TOptionId::OneFileSystem:
        FOptions.Filter.OneFileSystem = true;
        return true;
      case TOptionId::Type:
        if (Value == "f" || Value == "file") {
          FOptions.Kinds = TReportedKinds::Files;
        } else if (Value == "d" || Value == "directory" || Value == "folder") {
          FOptions.Kinds = TReportedKinds::Folders;
        } else {
          Error = "unknown type '" + Excerpt(Value) + "' for " + Spelling(Def, AsShort) +
                  " (f for files, d for folders)";
          return false;
        }
        return true;
      case TOptionId::MaxDepth: {
        int32_t Depth = 0;
        if (!ParseCount(Value, 9, Depth) || Depth < 1) {
          Error = "invalid depth '" + Excerpt(Value) + "' for " + Spelling(Def, AsShort) +
                  " (1 or more: 1 searches the folders given, not their subfolders)";
          return false;
        }
        FOptions.Filter.MaxDepth = Depth;
        return true;
      }
      case TOptionId::Help:
        FOptions.Help = true;
        return true;
      case TOptionId::Version:
        FOptions.Version = true;
        return true;
    }
    return true;
  }

 private:
  // Each text is parsed on its own, so that a quote left open in one cannot swallow the next.
  // The scan takes CR and LF each as a line break: LF and CR LF texts both work as they are. A
  // quote inside an unquoted name stops it and drops the rest of the text: the window ignores
  // that, but a command line that silently searches for fewer names than it was given would
  // mislead. For the same reason a quote left open, which takes the rest of the text as one
  // name, is refused here (the window keeps that name). An empty text adds no name and is no
  // error here.
  bool AddNamesText(std::string_view Text, const std::string& Where, std::string& Error) {
    FTextBytes += Text.size();
    if (FTextBytes > MaxNamesTextBytes) {
      Error = "the names texts are larger than " + std::to_string(MaxNamesTextBytes >> 20) +
              " MiB together (" + Where + " is " + std::to_string(Text.size()) + " bytes)";
      return false;
    }
    TNameSet& Names = FOptions.Names;
    // Room for the most names the text can hold: each ends at a separator or at the end and has
    // a byte that is none. A narrow name has no fewer bytes than code units. What is reserved
    // and not used is never written, so it takes address space only.
    const std::size_t Separators = CountSeparators(Text);
    Names.Reserve(std::min(Separators + 1, Text.size() - Separators), Text.size());
    const TNamesEnd End =
        ScanFileNames(Text, [&Names](std::string_view Name) { Names.AddNarrow(Name); });
    if (End == TNamesEnd::StrayQuote) {
      Error = "a quote inside an unquoted name in " + Where +
              " (put double quotes around the whole name)";
      return false;
    }
    if (End == TNamesEnd::OpenQuote) {
      Error =
          "a quote that is never closed in " + Where + " (close it after the name, or remove it)";
      return false;
    }
    return true;
  }

  std::size_t FTextBytes = 0;  // of every names text so far

  TCliOptions& FOptions;
  const TNamesFileReader& FReader;
};

}  // namespace

TCliParseResult ParseCommandLine(const std::vector<std::string>& Args,
                                 const TNamesFileReader& ReadNamesFile) {
  TCliParseResult Result;
  TCliOptions& Options = Result.Options;
  TParser Parser(Options, ReadNamesFile);
  // The options of a failed parse are of no use: they are moved out, not copied with all the
  // names they may hold.
  auto Fail = [&Result](std::string Message) {
    Result.Ok = false;
    Result.Error = std::move(Message);
    return std::move(Result);
  };

  bool OptionsEnded = false;
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string& Arg = Args[I];
    if (OptionsEnded || Arg.size() < 2 || Arg[0] != '-') {
      Options.Folders.push_back(Arg);
      continue;
    }
    if (Arg == "--") {
      OptionsEnded = true;
      continue;
    }
    std::string Error;
    if (Arg[1] == '-') {
      std::string Name = Arg.substr(2);
      std::optional<std::string> Value;
      if (std::size_t Eq = Name.find('='); Eq != std::string::npos) {
        Value = Name.substr(Eq + 1);
        Name.resize(Eq);
      }
      const TOptionDef* Def = FindLong(Name);
      if (Def == nullptr) return Fail("unknown option '--" + OneLineText(Name) + "'");
      if (Def->TakesValue && !Value) {
        if (I + 1 >= Args.size()) return Fail("option '--" + Name + "' needs a value");
        Value = Args[++I];
      }
      if (!Def->TakesValue && Value) return Fail("option '--" + Name + "' takes no value");
      if (!Parser.Apply(*Def, false, Value.value_or(std::string()), Error)) return Fail(Error);
    } else {
      for (std::size_t K = 1; K < Arg.size(); ++K) {
        const TOptionDef* Def = FindShort(Arg[K]);
        if (Def == nullptr)
          return Fail("unknown option '-" + OneLineText(std::string_view(&Arg[K], 1)) + "'");
        if (!Def->TakesValue) {
          if (!Parser.Apply(*Def, true, std::string(), Error)) return Fail(Error);
          continue;
        }
        std::string Value;
        if (K + 1 < Arg.size()) {
          Value = Arg.substr(K + 1);
        } else if (I + 1 < Args.size()) {
          Value = Args[++I];
        } else {
          return Fail(std::string("option '-") + Arg[K] + "' needs a value");
        }
        if (!Parser.Apply(*Def, true, Value, Error)) return Fail(Error);
        break;
      }
    }
    if (Options.Help || Options.Version) {
      Result.Ok = true;
      return Result;
    }
  }

  if (Options.Missing) {
    if (Options.Long) return Fail("--missing prints names: it cannot be combined with --long");
    if (Options.Sort)
      return Fail("--missing prints names in the order given: it cannot be combined with --sort");
    if (Options.Reverse)
      return Fail("--missing prints names in the order given: it cannot be combined with -r");
  }
  if (Options.Names.Size() == 0) return Fail("no name to search for (give names with -n or -f)");
  if (Options.Folders.empty()) Options.Folders.push_back(".");
  Result.Ok = true;
  return Result;
}

// The help text names the limit in MiB.
static_assert(MaxNamesTextBytes == std::size_t{32} << 20, "update --help: 32 MiB");

const char* CliHelpText() {
  return R"(Usage: searchfiles-cli [options] [--] [FOLDER...]

Finds every file and folder below the FOLDERs whose whole name equals one of the
given names, without regard to case: no wildcards, no partial names. Prints the
full path of each hit on its own line as soon as it is found. Without a FOLDER
the current folder (.) is searched.

Names (at least one):
  -n, --names TEXT       names to find, written as in the "Files to Find" box of
                         the window: one name per line, or several separated by
                         commas; double quotes around a name that holds a comma.
                         Repeatable: each text is read on its own, and the names
                         are added in the order given. A quote left open, or one
                         inside an unquoted name, is an error.
  -f, --names-file FILE  read such a names text from FILE ("-": standard input):
                         UTF-8, or UTF-16 with its byte-order mark (a UTF-8 mark
                         is skipped; other text with NUL bytes is refused); lines
                         may end with LF or CR LF.
                         Repeatable. All names texts together may hold at most
                         32 MiB.

Output:
  -l, --long             print Name, Location (the folder holding the hit), Size
                         in bytes and Type, separated by tabs. On Linux, where
                         names may hold them, a tab in these fields is written
                         as \t, a line feed as \n and a backslash as \\; the
                         paths of the plain and -0 output stay exact bytes.
  -0, --null             end each record with a NUL byte instead of a newline
      --sort=KEY         order by name, location, size or type (type orders by
                         name, as the window does): byte order of the names and
                         folders, numeric sizes; equal keys keep the order found.
                         The list is printed when the search has ended.
  -r, --reverse          reverse the order of --sort (without --sort: print the
                         hits in the reverse of the order found)
      --missing          print instead each name that matched nothing, once and
                         in the order given (names compared without regard to
                         case); exit status 0 when every name was found
      --no-progress      no progress line (one is shown on standard error while
                         it is a terminal, and erased at the end)
      --show-errors      tell on standard error of each folder that could not be
                         listed (denied, vanished, path too long) and why; the
                         exit status does not change
  -j, --threads N        list folders on N threads (default: the searching
                         thread alone while folders list quickly, one per core
                         once a slow disk or share makes listings wait, and up
                         to 32 while they still wait);
                         1 lists each folder on the searching thread itself,
                         N > 1 lists folders ahead in the walk on N - 1 more
                         threads, with the same hits in the same order

Filters (in the walk itself: what they leave out is never read):
      --exclude NAME     leave out every file and folder whose whole name is
                         NAME (without regard to case, as the names searched
                         for): neither printed nor searched below. Repeatable.
  -t, --type f|d         print only files (f: everything that is no folder) or
                         only folders (d); a link counts as what it leads to
      --max-depth N      search no deeper than N levels below each FOLDER: the
                         FOLDER's own entries are level 1, so 1 searches the
                         FOLDERs alone
  -x, --one-file-system  do not enter folders on another file system than the
                         FOLDER they are found below; such a folder (a mount
                         point) is still a hit when its name matches

  -h, --help             show this help and exit
  -V, --version          show the version and exit

Short options combine (-l0r); values follow the option (-n NAME, -nNAME,
--names NAME, --names=NAME). "--" ends the options.

Folders are taken as given and searched in the order given: one given twice is
searched twice. One that does not exist, or is not a folder, is named on
standard error, and the others are searched; the exit status is then 2. A link
to a folder is a hit like a folder, but entered only when its target lies
outside every folder searched (by real path): each entry is reported once. Paths
are written as the exact bytes the file system holds.

Exit status:
  0    something was found (--missing: every name was found)
  1    the search ran and found nothing (--missing: some name was not found)
  2    usage error, or the search could not start: no name to search for, or
       none of the folders exists; or the results could not be written (a
       one-line message on standard error); or some FOLDER does not exist or
       is not a folder (the others are searched and their hits printed first)
  130  interrupted (Ctrl+C): the search stops, and output stops after the record
       being written (a record is never cut). With --sort or -r the hits found
       until then are printed, unless Ctrl+C comes again; --missing prints
       nothing (a name a partial search did not meet is not missing). Started
       with Ctrl+C ignored, the program keeps ignoring it.
)";
}
