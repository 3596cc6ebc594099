// A hit of the search, and the one ordering of hits by a column of a result list. What the
// window's rows and the command line's output read; the walk that makes hits is elsewhere.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/FileSystem.h"
#include "platform/Text.h"

// One hit. Complete before it enters the result list and never changed afterwards, so the owner
// reads its fields without a lock. Valid until its TSearchThread is destroyed.
struct TFileFound {
  WideString Name;      // as listed (its case as stored)
  WideString FullPath;  // Folder + separator + Name (no separator added after a trailing one)
  uint32_t Attributes = 0;
  int64_t Size = 0;
  bool IsDirectory = false;
  TEntryKind Kind = TEntryKind::File;  // as the listing told it: the Type column needs no stat

  // The folder being listed: a root's own text, or a full path. One text is shared by the hits
  // of a folder (a search may keep a million hits in a few folders).
  const WideString& Folder() const { return FFolder ? *FFolder : NoFolder(); }
  void SetFolder(std::shared_ptr<const WideString> Folder) { FFolder = std::move(Folder); }
  void SetFolder(WideString Folder) {
    FFolder = std::make_shared<const WideString>(std::move(Folder));
  }

 private:
  static const WideString& NoFolder();
  std::shared_ptr<const WideString> FFolder;
};

// The columns of a list of hits, left to right (the window's result list, the command line's
// --sort keys), and the one ordering of hits by a column:
//   Name, Type   byte order of the narrow forms of Name (the type text is never compared)
//   Location     byte order of the narrow forms of Folder
//   Size         signed 64-bit order of Size
// Byte order compares unsigned bytes; at the first difference the smaller byte goes first, else
// the shorter string: ordinal, case-sensitive, locale-free ("B.txt" before "a.txt").
enum TResultColumn : int32_t { rcName = 0, rcLocation = 1, rcSize = 2, rcType = 3 };

// A hit's sort key for a column, made once so that a sort does not convert per comparison.
struct THitKey {
  NarrowString Text;  // Name, Location, Type
  int64_t Size = 0;   // Size
};
void MakeHitKey(const TFileFound& Hit, TResultColumn Column, THitKey& Key);
// -1, 0 or +1 as A goes before, with or after B in ascending order by Column.
int CompareHitKeys(const THitKey& A, const THitKey& B, TResultColumn Column);
// The same for two hits, with two scratch keys that the caller keeps between calls.
int CompareHits(const TFileFound& A, const TFileFound& B, TResultColumn Column, THitKey& KeyA,
                THitKey& KeyB);
