// What searchfiles-cli prints: the records of hits, their order, the names that matched
// nothing, the progress line, and the buffer the output goes through. Platform-free; the
// program's run loop (CliMain) drives it on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "engine/HashTypes.h"
#include "engine/SearchThread.h"
#include "platform/Text.h"

// Orders the hits by a column with the window's ordering (CompareHitKeys); Reverse negates it.
// Stable: hits with equal keys keep the order found, also when reversed. Without a column the order
// found is kept, or reversed.
void SortFound(std::vector<const TFileFound*>& Hits, std::optional<TResultColumn> Column,
               bool Reverse);

// Gives the type description of a full path (the Type column of --long).
using TTypeNameFunc = std::function<WideString(const WideString& Path)>;

// Appends a field of a --long record with its tabs, line feeds and backslashes written as the
// two characters \t, \n and \\, so that fields split at tabs and records at line ends.
void AppendLongField(std::string_view Field, std::string& Out);

// Formats hits into records.
class TRecordFormatter {
 public:
  TRecordFormatter(bool Long, bool NullTerminated, TTypeNameFunc TypeName);
  // Appends the hit's record: its FullPath, or Name TAB Folder TAB Size TAB Type with --long
  // (on Linux each field as AppendLongField writes it); then the record's end (LF or NUL). Narrow
  // forms: on Linux the file system's exact bytes.
  void Append(const TFileFound& Hit, std::string& Out);
  // Appends Text and the record's end.
  void AppendText(const NarrowString& Text, std::string& Out) const;

 private:
  bool FLong;
  char FEnd;
  TTypeNameFunc FTypeName;
  NarrowString FScratch;  // reused conversion buffer
};

// The names of a search that no hit matched, for --missing. Names are compared as the search
// compares them (the name set's lower-casing and key comparison).
class TMissingNames {
 public:
  // Keeps the distinct names of Names (the first spelling of each), in order.
  explicit TMissingNames(const TStringList& Names);
  ~TMissingNames();
  TMissingNames(const TMissingNames&) = delete;
  TMissingNames& operator=(const TMissingNames&) = delete;

  void Found(const TFileFound& Hit);
  // The distinct names no hit has matched so far, in the order given.
  TStringList Missing() const;

 private:
  struct TEntry : TObject {
    NarrowString Text;
    bool Found = false;
  };
  THashTable FTable;  // lower-cased name -> its TEntry; refers, does not own
  std::vector<std::unique_ptr<TEntry>> FEntries;  // owned, in the order given
};

// The live progress line: a bar from the search's progress, its percentage and the count.
std::string FormatProgressLine(float Progress, int32_t Count);

// Collects output and hands it to a sink in large blocks: when the buffer is full and on
// Flush. After the sink has failed once, everything is dropped and Failed() answers true.
class TOutputBuffer {
 public:
  // Writes all of Size bytes or answers false.
  using TSink = std::function<bool(const char* Data, std::size_t Size)>;
  static constexpr std::size_t Capacity = 1 << 16;

  explicit TOutputBuffer(TSink Sink);
  // The buffer to append to; call Commit after appending.
  std::string& Text() { return FText; }
  // Flushes when the buffer has reached its capacity.
  void Commit();
  void Flush();
  bool Failed() const { return FFailed; }

 private:
  TSink FSink;
  std::string FText;
  bool FFailed = false;
};
