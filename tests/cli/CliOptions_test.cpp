// Option parsing of searchfiles-cli: command lines to options, or to a usage error.
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <ostream>

// How a failed comparison shows options: every field, the names as given. Found through the
// argument's namespace (the global one), as GoogleTest looks printers up.
static void PrintTo(const TCliOptions& Options, std::ostream* Out) {
  // Prints a name set as {"a", "b"}, narrowing each name back from its wide form and quoting it,
  // with no separator before the first; an empty set prints {}. The same lambda serves Names and
  // Filter.Excluded, so both read alike in a failure message.
  auto Names = [Out](const TNameSet& Set) {
    *Out << "{";
    for (std::size_t I = 0; I < Set.Size(); ++I)
      *Out << (I == 0 ? "" : ", ") << '"' << WideToNarrow(Set.Name(I)) << '"';
    *Out << "}";
  };
  *Out << "Names ";
  Names(Options.Names);
  *Out << " Folders {";
  // Folders are narrow strings and print as given. The same statement prints Sort as its
  // enumerator's number, or -1 when the optional holds no key, which tells a case that expects no
  // --sort apart from one that expects a key.
  for (std::size_t I = 0; I < Options.Folders.size(); ++I)
    *Out << (I == 0 ? "" : ", ") << '"' << Options.Folders[I] << '"';
  *Out << "} Long " << Options.Long << " Null " << Options.NullTerminated << " Sort "
       << (Options.Sort ? static_cast<int>(*Options.Sort) : -1) << " Reverse " << Options.Reverse
       << " Missing " << Options.Missing << " Progress " << Options.Progress << " ShowErrors "
       << Options.ShowErrors << " Threads " << Options.Threads << " Excluded ";
  // The filter fields follow, and Kinds is cast to int so that it prints as a number.
  Names(Options.Filter.Excluded);
  *Out << " MaxDepth " << Options.Filter.MaxDepth << " OneFileSystem "
       << Options.Filter.OneFileSystem << " Kinds " << static_cast<int>(Options.Kinds) << " Help "
       << Options.Help << " Version " << Options.Version;
}

namespace {

// Names files of the cases; "-" stands for standard input.
bool ReadFixtureFile(const std::string& Path, std::string& Text, std::string& Error) {
  // Contents by path. Strings holding NUL bytes are built with an explicit length, because the
  // constructor from a literal alone would stop at the first NUL: "a.txt\0b.txt" keeps all 11
  // bytes, which puts the NUL at byte 5 as the expected message says. Literals are split after a
  // hex escape because a \x escape takes every hex digit that follows, and "a" and "b" are hex
  // digits; "\xEF\xBB\xBF" "b.txt" therefore stays three bytes followed by the name.
  static const std::map<std::string, std::string> Files = {
      {"lf.txt", "a.txt\nb.txt\n"},
      {"crlf.txt", "a.txt\r\nb.txt\r\n"},
      {"-", "from stdin\n\"x,y\""},
      {"empty.txt", ""},
      {"quote.txt", "a, b\"c, d"},
      {"open.txt", "a\n\"b,\nc\nd\n"},
      {"bom.txt", "\xEF\xBB\xBF\"a.txt\"\r\nb.txt"},
      {"bom-only.txt", "\xEF\xBB\xBF"},
      {"bom-inside.txt",
       "a.txt\n\xEF\xBB\xBF"
       "b.txt"},
      {"utf16le.txt", std::string("\xFF\xFE"
                                  "a\0.\0t\0x\0t\0",
                                  12)},
      {"utf16be.txt", std::string("\xFE\xFF"
                                  "\0a\0.\0t\0x\0t",
                                  12)},
      {"utf16le-nobom.txt", std::string("a\0.\0t\0x\0t\0\n\0", 12)},
      {"nul.txt", std::string("a.txt\0b.txt", 11)},
      {"zeros.txt", std::string(100, '\0')},
      {"bytes.txt", "\xC3\xA4rger.txt\r\n\xE2\x80\x83 name\xC2\xA0\n\"q,\xC3\xA4\""},
  };
  // Made on demand: texts at and beyond the size limit, of commas only (no names, quick to parse).
  if (Path == "big.txt") {
    // One byte past the limit. The expected message gives this file as 33554433 bytes and the
    // limit as 32 MiB, so the limit is 33554432 bytes and a single file over it is rejected.
    Text.assign(MaxNamesTextBytes + 1, ',');
    return true;
  }
  if (Path == "half.txt") {
    // Just over half the limit: 16777217 bytes. Read once with -n a, the total is 16777218, which
    // is under the 33554432 limit, and the case passes. Read twice, the total is 33554434, which
    // is over it, and the message names the second read with its own size.
    Text.assign(MaxNamesTextBytes / 2 + 1, ',');
    return true;
  }
  // Any other path fails. The parser puts this Error after "cannot read names file '<path>': ", as
  // the nothere.txt case expects.
  auto It = Files.find(Path);
  if (It == Files.end()) {
    Error = "No such file or directory";
    return false;
  }
  // The text is copied whole, embedded NUL bytes included, because std::string keeps its own
  // length.
  Text = It->second;
  return true;
}

// A name set holding Names, added in order.
TNameSet NameSet(std::initializer_list<const char*> Names) {
  // Expected sets list names in command-line order, e.g. a, a.txt, b.txt, c for -n a -f lf.txt -n
  // c.
  TNameSet Set;
  for (const char* Name : Names)
    Set.AddNarrow(Name);
  return Set;
}

// The folders of a command line that names none.
const TStringList Here = {"."};

// A command line and the options it must parse to. Fields left out of the designated initializer
// keep their TCliOptions defaults, so each case states only what differs, such as Progress = false
// for --no-progress or Threads = 8 for --threads=8.
struct TValidCase {
  std::vector<std::string> Args;
  TCliOptions Expected;
};

// Brackets each argument for the trace so that empty arguments and ones with blanks stay visible:
// {"-n", "a", ""} shows as "[-n] [a] [] ".
std::string Show(const std::vector<std::string>& Args) {
  std::string Text;
  for (const std::string& Arg : Args)
    Text += "[" + Arg + "] ";
  return Text;
}

// These cases pin down several rules. Names from every -n and -f join in command-line order, empty
// names are dropped, and a repeated --sort or -t keeps the last value. Folders keep their order
// and their duplicates, default to "." only when none is given, and after "--" every argument is a
// folder, "--" included. A cluster like -l0na takes the rest, "a", as the value of n. With -h or
// -V, Names and Folders stay empty and no name is required.
const TValidCase ValidCases[] = {
    {{"-n", "a.txt"}, {.Names = NameSet({"a.txt"}), .Folders = Here}},
    {{"-n", "a.txt", "dir1", "dir2"}, {.Names = NameSet({"a.txt"}), .Folders = {"dir1", "dir2"}}},
    {{"dir1", "-n", "a.txt", "dir2"}, {.Names = NameSet({"a.txt"}), .Folders = {"dir1", "dir2"}}},
    {{"-n", "a.txt", "dir", "dir"}, {.Names = NameSet({"a.txt"}), .Folders = {"dir", "dir"}}},
    {{"--names", "a.txt"}, {.Names = NameSet({"a.txt"}), .Folders = Here}},
    {{"--names=a.txt"}, {.Names = NameSet({"a.txt"}), .Folders = Here}},
    {{"--names=a=b"}, {.Names = NameSet({"a=b"}), .Folders = Here}},
    {{"-na.txt"}, {.Names = NameSet({"a.txt"}), .Folders = Here}},
    // The value is the next argument even when it looks like an option.
    {{"-n", "-l"}, {.Names = NameSet({"-l"}), .Folders = Here}},
    // LF alone and CR LF both end a line.
    {{"-n", "a.txt\nb.txt"}, {.Names = NameSet({"a.txt", "b.txt"}), .Folders = Here}},
    {{"-n", "a.txt\r\nb.txt\r\n"}, {.Names = NameSet({"a.txt", "b.txt"}), .Folders = Here}},
    {{"-n", "a.txt\n\n\nb.txt\n"}, {.Names = NameSet({"a.txt", "b.txt"}), .Folders = Here}},
    {{"-n", "a, b", "-n", "\"c,d\""}, {.Names = NameSet({"a", "b", "c,d"}), .Folders = Here}},
    {{"-n", "my file.txt"}, {.Names = NameSet({"my file.txt"}), .Folders = Here}},
    // Quotes closed, also across a line break; what follows a closing quote stays in the name.
    {{"-n", "\"a\r\nb\""}, {.Names = NameSet({"a, b"}), .Folders = Here}},
    {{"-n", "\"a\"b, \"\""}, {.Names = NameSet({"\"a\"b"}), .Folders = Here}},
    // A UTF-8 byte-order mark starts a file; elsewhere it is part of a name.
    {{"-f", "bom.txt"}, {.Names = NameSet({"a.txt", "b.txt"}), .Folders = Here}},
    {{"-f", "bom-only.txt", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here}},
    // UTF-16 with its byte-order mark, either byte order, is read as the text it holds.
    {{"-f", "utf16le.txt"}, {.Names = NameSet({"a.txt"}), .Folders = Here}},
    {{"-f", "utf16be.txt"}, {.Names = NameSet({"a.txt"}), .Folders = Here}},
    {{"-f", "bom-inside.txt"},
     {.Names = NameSet({"a.txt",
                        "\xEF\xBB\xBF"
                        "b.txt"}),
      .Folders = Here}},
    // Up to the limit in all.
    {{"-f", "half.txt", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here}},
    {{"-n", "a", "-n", ""}, {.Names = NameSet({"a"}), .Folders = Here}},
    {{"-n", "a, A"}, {.Names = NameSet({"a", "A"}), .Folders = Here}},
    {{"-f", "lf.txt"}, {.Names = NameSet({"a.txt", "b.txt"}), .Folders = Here}},
    {{"--names-file=crlf.txt"}, {.Names = NameSet({"a.txt", "b.txt"}), .Folders = Here}},
    {{"--names-file", "crlf.txt"}, {.Names = NameSet({"a.txt", "b.txt"}), .Folders = Here}},
    {{"-f", "-"}, {.Names = NameSet({"from stdin", "x,y"}), .Folders = Here}},
    {{"-n", "a", "-f", "lf.txt", "-n", "c"},
     {.Names = NameSet({"a", "a.txt", "b.txt", "c"}), .Folders = Here}},
    {{"-f", "empty.txt", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here}},
    // Bytes beyond ASCII stay in the names, also at either end and beside a quote or blank.
    {{"-f", "bytes.txt"},
     {.Names = NameSet({"\xC3\xA4rger.txt", "\xE2\x80\x83 name\xC2\xA0", "q,\xC3\xA4"}),
      .Folders = Here}},
    {{"-l0r", "-n", "a"},
     {.Names = NameSet({"a"}),
      .Folders = Here,
      .Long = true,
      .NullTerminated = true,
      .Reverse = true}},
    {{"-l", "-0", "-r", "-n", "a"},
     {.Names = NameSet({"a"}),
      .Folders = Here,
      .Long = true,
      .NullTerminated = true,
      .Reverse = true}},
    {{"-l0na"}, {.Names = NameSet({"a"}), .Folders = Here, .Long = true, .NullTerminated = true}},
    {{"-ln", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .Long = true}},
    {{"--long", "--null", "--reverse", "-n", "a"},
     {.Names = NameSet({"a"}),
      .Folders = Here,
      .Long = true,
      .NullTerminated = true,
      .Reverse = true}},
    {{"--sort=name", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .Sort = rcName}},
    {{"--sort", "location", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Sort = rcLocation}},
    {{"--sort=size", "-r", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Sort = rcSize, .Reverse = true}},
    {{"--sort=type", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .Sort = rcType}},
    {{"--sort=size", "--sort=name", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Sort = rcName}},
    {{"--missing", "-0", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .NullTerminated = true, .Missing = true}},
    {{"--no-progress", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .Progress = false}},
    {{"--show-errors", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .ShowErrors = true}},
    {{"--threads", "1", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .Threads = 1}},
    {{"--threads=8", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .Threads = 8}},
    {{"-j256", "-n", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .Threads = 256}},
    {{"-n", "a", "--", "-l", "--x", "--"},
     {.Names = NameSet({"a"}), .Folders = {"-l", "--x", "--"}}},
    {{"-n", "a", "-"}, {.Names = NameSet({"a"}), .Folders = {"-"}}},
    // Filters. An excluded name is taken whole, as written: commas and blanks included.
    {{"--exclude", "node_modules", "--exclude=.Git", "-n", "a"},
     {.Names = NameSet({"a"}),
      .Folders = Here,
      .Filter = {.Excluded = NameSet({"node_modules", ".Git"})}}},
    {{"--exclude", " a, b ", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Filter = {.Excluded = NameSet({" a, b "})}}},
    {{"-xn", "a"}, {.Names = NameSet({"a"}), .Folders = Here, .Filter = {.OneFileSystem = true}}},
    {{"--one-file-system", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Filter = {.OneFileSystem = true}}},
    {{"-tf", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Kinds = TReportedKinds::Files}},
    {{"--type=d", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Kinds = TReportedKinds::Folders}},
    {{"-t", "directory", "-t", "file", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Kinds = TReportedKinds::Files}},
    {{"--max-depth", "1", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Filter = {.MaxDepth = 1}}},
    {{"--max-depth=999999999", "-n", "a"},
     {.Names = NameSet({"a"}), .Folders = Here, .Filter = {.MaxDepth = 999999999}}},
    {{"-n", "a", ""}, {.Names = NameSet({"a"}), .Folders = {""}}},
    {{"-h"}, {.Names = {}, .Folders = {}, .Help = true}},
    {{"--help"}, {.Names = {}, .Folders = {}, .Help = true}},
    {{"--help", "--bogus"}, {.Names = {}, .Folders = {}, .Help = true}},
    {{"-V"}, {.Names = {}, .Folders = {}, .Version = true}},
    {{"--version"}, {.Names = {}, .Folders = {}, .Version = true}},
};

// ASSERT_TRUE returns from the whole test at the first case that fails to parse, which skips the
// remaining cases. SCOPED_TRACE names that command line in the failure output.
TEST(CliOptionsTest, ValidCommandLines) {
  for (const TValidCase& Case : ValidCases) {
    SCOPED_TRACE(Show(Case.Args));
    // ReadFixtureFile is passed as the reader, so -f and --names-file read from the map. Since "-f
    // -" yields the names of the "-" entry, the parser hands "-" to the reader like any other
    // path.
    TCliParseResult Result = ParseCommandLine(Case.Args, ReadFixtureFile);
    ASSERT_TRUE(Result.Ok) << Result.Error;
    EXPECT_EQ(Result.Options, Case.Expected);
  }
}

struct TInvalidCase {
  std::vector<std::string> Args;
  std::string Message;  // the whole message
};

// The first error in argument order decides: "--bogus --help" fails though "--help --bogus"
// succeeds, and "-ly" reports y before -n is reached. Ranges are tested at their edges: --threads
// accepts 1 to 256, so 0, 257, -1 and 99999999999 fail; --max-depth accepts 1 to 999999999, so 0,
// -1 and 1000000000 fail. The option is named as typed, -j or --threads. Control characters in
// echoed input become '?'.
const TInvalidCase InvalidCases[] = {
    {{}, "no name to search for (give names with -n or -f)"},
    {{"dir"}, "no name to search for (give names with -n or -f)"},
    {{"-n", ",\r\n", "dir"}, "no name to search for (give names with -n or -f)"},
    {{"-n", "\"\""}, "no name to search for (give names with -n or -f)"},
    {{"-f", "empty.txt"}, "no name to search for (give names with -n or -f)"},
    {{"-y"}, "unknown option '-y'"},
    {{"-ly", "-n", "a"}, "unknown option '-y'"},
    {{"-n", "a", "--exclude="}, "an empty name for --exclude"},
    {{"-n", "a", "--exclude", "src/gen"},
     "--exclude takes the name of a file or folder, left out wherever it is, not a path: "
     "'src/gen'"},
    {{"-n", "a", "--exclude"}, "option '--exclude' needs a value"},
    {{"-n", "a", "-t", "l"}, "unknown type 'l' for -t (f for files, d for folders)"},
    {{"-n", "a", "--type=F"}, "unknown type 'F' for --type (f for files, d for folders)"},
    {{"-n", "a", "--max-depth=0"},
     "invalid depth '0' for --max-depth (1 or more: 1 searches the folders given, not their "
     "subfolders)"},
    {{"-n", "a", "--max-depth=-1"},
     "invalid depth '-1' for --max-depth (1 or more: 1 searches the folders given, not their "
     "subfolders)"},
    {{"-n", "a", "--max-depth=1000000000"},
     "invalid depth '1000000000' for --max-depth (1 or more: 1 searches the folders given, not "
     "their subfolders)"},
    {{"--bogus", "--help"}, "unknown option '--bogus'"},
    {{"--name", "a"}, "unknown option '--name'"},
    {{"---", "-n", "a"}, "unknown option '---'"},
    {{"-n"}, "option '-n' needs a value"},
    {{"-ln"}, "option '-n' needs a value"},
    {{"--names"}, "option '--names' needs a value"},
    {{"-n", "a", "-f"}, "option '-f' needs a value"},
    {{"-n", "a", "--sort"}, "option '--sort' needs a value"},
    {{"-n", "a", "--sort=Size"},
     "unknown sort key 'Size' for --sort (name, location, size or type)"},
    {{"-n", "a", "--sort="}, "unknown sort key '' for --sort (name, location, size or type)"},
    {{"--long=yes", "-n", "a"}, "option '--long' takes no value"},
    {{"-n", "a", "--threads=0"}, "invalid thread count '0' for --threads (1 to 256)"},
    {{"-n", "a", "-j", "257"}, "invalid thread count '257' for -j (1 to 256)"},
    {{"-n", "a", "-j", "-1"}, "invalid thread count '-1' for -j (1 to 256)"},
    {{"-n", "a", "--threads=two"}, "invalid thread count 'two' for --threads (1 to 256)"},
    {{"-n", "a", "--threads="}, "invalid thread count '' for --threads (1 to 256)"},
    // Read past three digits, this count overflowed an int (undefined behaviour).
    {{"-n", "a", "-j", "99999999999"}, "invalid thread count '99999999999' for -j (1 to 256)"},
    {{"--help=1"}, "option '--help' takes no value"},
    {{"-n", "a, b\"c, d"},
     "a quote inside an unquoted name in names text 'a, b\"c, d' (put double quotes around the "
     "whole name)"},
    {{"-n", "\"a\" \"b\""},
     "a quote inside an unquoted name in names text '\"a\" \"b\"' (put double quotes around the "
     "whole name)"},
    {{"-f", "quote.txt"},
     "a quote inside an unquoted name in names file 'quote.txt' (put double quotes around the "
     "whole name)"},
    // A quote left open would take the rest of the text as one name.
    {{"-n", "\"a", "-n", "b"},
     "a quote that is never closed in names text '\"a' (close it after the name, or remove it)"},
    {{"-n", "x, \"a,b"},
     "a quote that is never closed in names text 'x, \"a,b' (close it after the name, or remove "
     "it)"},
    {{"-f", "open.txt"},
     "a quote that is never closed in names file 'open.txt' (close it after the name, or remove "
     "it)"},
    {{"-f", "utf16le-nobom.txt"},
     "names file 'utf16le-nobom.txt': it holds NUL bytes and looks like UTF-16 text without a "
     "byte-order mark: save it as UTF-8"},
    {{"-f", "nul.txt"},
     "names file 'nul.txt': it holds a NUL byte (at byte 5): a names file must be text"},
    {{"-f", "zeros.txt"},
     "names file 'zeros.txt': it holds a NUL byte (at byte 0): a names file must be text"},
    {{"-f", "big.txt"},
     "the names texts are larger than 32 MiB together (names file 'big.txt' is 33554433 bytes)"},
    {{"-f", "half.txt", "-n", "a", "-f", "half.txt"},
     "the names texts are larger than 32 MiB together (names file 'half.txt' is 16777217 bytes)"},
    // What the user typed shows on one line, control characters as '?'.
    {{"-f", "bad\nname\x1B[2J", "-n", "a"},
     "cannot read names file 'bad?name?[2J': No such file or directory"},
    {{"--so\nrt"}, "unknown option '--so?rt'"},
    {{"-\t"}, "unknown option '-?'"},
    {{"-n", "a", "--sort=\r"}, "unknown sort key '?' for --sort (name, location, size or type)"},
    {{"-n", "a\tb\"c\x1B"},
     "a quote inside an unquoted name in names text 'a?b\"c?' (put double quotes around the "
     "whole name)"},
    {{"-f", "nothere.txt", "-n", "a"},
     "cannot read names file 'nothere.txt': No such file or directory"},
    {{"--missing", "-l", "-n", "a"}, "--missing prints names: it cannot be combined with --long"},
    {{"--missing", "--sort=name", "-n", "a"},
     "--missing prints names in the order given: it cannot be combined with --sort"},
    {{"--missing", "-r", "-n", "a"},
     "--missing prints names in the order given: it cannot be combined with -r"},
};

// EXPECT_FALSE, unlike ASSERT, lets the message comparison and the remaining cases run even when a
// line parses by mistake.
TEST(CliOptionsTest, InvalidCommandLines) {
  for (const TInvalidCase& Case : InvalidCases) {
    SCOPED_TRACE(Show(Case.Args));
    TCliParseResult Result = ParseCommandLine(Case.Args, ReadFixtureFile);
    EXPECT_FALSE(Result.Ok);
    EXPECT_EQ(Result.Error, Case.Message);
  }
}

TEST(CliOptionsTest, LongNamesTextIsShortenedInMessages) {
  // The text is 54 bytes: 50 x, a quote inside the unquoted name, then y, a line feed and z. The
  // quote is an error, and the echoed text must be cut to 40 x followed by "...", which also
  // leaves the line feed out.
  const std::string Text = std::string(50, 'x') + "\"y\nz";
  TCliParseResult Result = ParseCommandLine({"-n", Text}, ReadFixtureFile);
  ASSERT_FALSE(Result.Ok);
  EXPECT_NE(Result.Error.find("'" + std::string(40, 'x') + "...'"), std::string::npos)
      << Result.Error;
  // No raw line feed may remain anywhere in the message.
  EXPECT_EQ(Result.Error.find('\n'), std::string::npos);
}

TEST(CliOptionsTest, HelpNamesEveryOption) {
  // Each string must occur somewhere in the help text as a substring. Besides the options, the
  // help must contain "Exit status" and "130".
  const std::string Help = CliHelpText();
  for (const char* Option :
       {"-n, --names", "-f, --names-file", "-l, --long", "-0, --null", "--sort=KEY",
        "-r, --reverse", "--missing", "--no-progress", "--show-errors", "-j, --threads N",
        "--exclude NAME", "-t, --type f|d", "--max-depth N", "-x, --one-file-system", "-h, --help",
        "-V, --version", "Exit status", "130"}) {
    // The streamed Option names the string that was not found.
    EXPECT_NE(Help.find(Option), std::string::npos) << Option;
  }
}

}  // namespace
