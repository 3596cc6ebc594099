// A folder lister that plays a script instead of reading the disk: per exact path the entries
// to list (in that order), or a failure (a vanished or denied folder). A hook runs on the
// walking thread before each listing, to block, throw or record; a generator can make up
// folders that are not in the script (an endless tree, for cancel tests).
//
// Listed is written by the walking thread only; read it after the walk has ended.
//
// With ReadAheadAllowed the walker may list ahead on its listing threads: ReadAhead then plays
// the script there (BeforeList and Generate run on those threads too, and must be safe for it),
// records the path in ReadAheadListed, and TakeListing hands the result over.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "engine/sysScanFolder.h"
#include "platform/Text.h"

struct TScriptEntry {
  WideString Name;
  bool IsDirectory = false;
  int64_t Size = 0;
  uint32_t Attributes = 0;  // the directory bit is added for folders
};

struct TScriptFolder {
  std::vector<TScriptEntry> Entries;
  bool Fails = false;
  NarrowString Error = "denied";  // the reason a failing folder gives
};

// Joins a folder and a name with the platform's separator, as the walker forms paths.
inline WideString JoinPath(const WideString& Folder, const WideString& Name) {
  WideString Path = Folder;
  if (Path.empty() || Path.back() != PathDelimiter) Path.push_back(PathDelimiter);
  return Path + Name;
}

inline TScriptEntry FileEntry(const WideString& Name, int64_t Size = 0) {
  return TScriptEntry{Name, false, Size, 0};
}
inline TScriptEntry FolderEntry(const WideString& Name) {
  return TScriptEntry{Name, true, 0, 0};
}

class TScriptedScanner : public TFolderScanner {
 public:
  std::map<WideString, TScriptFolder> Folders;
  std::function<void(const WideString& Path)> BeforeList;
  std::function<bool(const WideString& Path, TScriptFolder& Folder)> Generate;
  std::vector<WideString> Listed;

  bool ReadAheadAllowed = false;
  std::vector<WideString> ReadAheadListed;  // under ReadAheadLock

  void ListFolder(const WideString& Path, TFileItemList& Items, int32_t& Count) override {
    Listed.push_back(Path);
    Play(Path, Items, Count, FError);
  }
  const NarrowString& ListError() const override { return FError; }

  bool CanReadAhead() const override { return ReadAheadAllowed; }
  void ReadAhead(const WideString& Path, TListing& Listing) override {
    {
      std::lock_guard<std::mutex> Lock(ReadAheadLock);
      ReadAheadListed.push_back(Path);
    }
    if (!Listing.State) Listing.State = std::make_unique<TError>();
    Play(Path, Listing.Items, Listing.Count, static_cast<TError&>(*Listing.State).Text);
  }
  bool TakeListing(const WideString& Path, TListing& Listing, TFileItemList& Items,
                   int32_t& Count) override {
    Listed.push_back(Path);
    Items.swap(Listing.Items);
    Count = Listing.Count;
    FError = static_cast<TError&>(*Listing.State).Text;
    return true;
  }

  std::mutex ReadAheadLock;

 private:
  struct TError : TListingState {
    NarrowString Text;
  };

  void Play(const WideString& Path, TFileItemList& Items, int32_t& Count, NarrowString& Error) {
    Count = 0;
    Error.clear();
    if (BeforeList) BeforeList(Path);
    TScriptFolder Made;
    const TScriptFolder* Folder = nullptr;
    if (auto It = Folders.find(Path); It != Folders.end())
      Folder = &It->second;
    else if (Generate && Generate(Path, Made))
      Folder = &Made;
    if (!Folder || Folder->Fails) {
      Error = Folder ? Folder->Error : "vanished";
      return;
    }
    for (const TScriptEntry& Entry : Folder->Entries) {
      if (static_cast<std::size_t>(Count) == Items.size()) Items.emplace_back();
      TFileItem& Item = Items[static_cast<std::size_t>(Count++)];
      Item.Name = Entry.Name;
      Item.Wanted = -1;
      Item.IsDirectory = Entry.IsDirectory;
      Item.Kind = Entry.IsDirectory ? TEntryKind::Folder : TEntryKind::File;
      Item.Attributes = Entry.Attributes | (Entry.IsDirectory ? FILE_ATTRIBUTE_DIRECTORY_BIT : 0);
      Item.Size = Entry.Size;
    }
  }

  NarrowString FError;
};
