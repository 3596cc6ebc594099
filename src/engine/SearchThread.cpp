#include "engine/SearchThread.h"

#include <utility>

#include "platform/FileSystem.h"

namespace {

// Whether an entry of the kind Item is may be a hit: a link counts as what it names.
bool Reports(TReportedKinds Kinds, const TFileItem& Item) {
  switch (Kinds) {
    case TReportedKinds::Files:
      return !Item.IsDirectory;
    case TReportedKinds::Folders:
      return Item.IsDirectory;
    case TReportedKinds::All:
      break;
  }
  return true;
}

}  // namespace

TSearchThread::TSearchThread() : TSearchThread(CreateFolderScanner()) {}

TSearchThread::TSearchThread(std::unique_ptr<TFolderScanner> FolderScanner)
    : FNames(std::make_shared<TNameSet>()),
      FScanner(std::make_unique<TStructScanner>(std::move(FolderScanner))) {}

TSearchThread::~TSearchThread() {
  if (FWorker.joinable()) {
    {
      std::lock_guard<std::mutex> Lock(FSection);
      FCancelRequested = true;
    }
    FWorker.join();
  }
  ClearResults();
  FNames.reset();
  FScanner.reset();
}

bool TSearchThread::Start(const TStringList& Names, const TStringList& Folders) {
  if (FWorker.joinable() || IsRunning() || Names.empty() || Folders.empty()) return false;
  TNameSet Set;
  std::size_t Length = 0;
  for (const NarrowString& Item : Names)
    Length += Item.size();  // a narrow name has no fewer bytes than code units
  Set.Reserve(Names.size(), Length);
  for (const NarrowString& Item : Names) {
    if (!Item.empty()) Set.AddNarrow(Item);
  }
  return Start(std::move(Set), Folders);
}

bool TSearchThread::Start(TNameSet Names, const TStringList& Folders) {
  // One search per object: a worker that ran once is never started again.
  if (FWorker.joinable() || IsRunning()) return false;
  *FNames = std::move(Names);
  if (FNames->Size() == 0 || Folders.empty()) return false;
  FNames->Build();  // on this thread: the worker only reads the set

  TStringList& Roots = FScanner->Roots();
  Roots.clear();
  for (const NarrowString& Folder : Folders) {
    if (DirectoryExistsNarrow(Folder)) Roots.push_back(Folder);
  }
  if (Roots.empty()) return false;

  if (FKeepListErrors) {
    FScanner->OnListError = [this](const WideString& Path, const NarrowString& Reason) {
      TListErrorRecord Record{Path, Reason};
      std::lock_guard<std::mutex> Lock(FSection);
      FListErrors.push_back(std::move(Record));
    };
  }
  // The set is built and only read from here on, by the worker and the listing threads alike;
  // a listing thread may still ask it after the search has ended.
  FScanner->IsWanted = [Names = std::shared_ptr<const TNameSet>(FNames),
                        Kinds = FKinds](const TFileItem& Item) {
    thread_local WideString Scratch;
    return Reports(Kinds, Item) && Names->Find(Item.Name, Scratch) != TNameSet::NotFound;
  };
  FScanner->OnFolder = [this](TStructScanner& Sender, TFileItemList& Items, int32_t ItemCount,
                              bool& Stop) { FolderScanned(Sender, Items, ItemCount, Stop); };

  {
    std::lock_guard<std::mutex> Lock(FSection);
    FCancelRequested = false;
  }
  SetRunning(true);
  try {
    FWorker = std::thread(&TSearchThread::Execute, this);
  } catch (...) {  // no thread to be had: nothing runs
    SetRunning(false);
    return false;
  }
  return true;
}

void TSearchThread::Cancel() {
  {
    std::lock_guard<std::mutex> Lock(FSection);
    FCancelRequested = true;
  }
  if (FWorker.joinable()) FWorker.join();
}

bool TSearchThread::IsRunning() {
  std::lock_guard<std::mutex> Lock(FSection);
  return FRunning;
}

int32_t TSearchThread::FoundCount() {
  std::lock_guard<std::mutex> Lock(FSection);
  return static_cast<int32_t>(FResults.size());
}

const TFileFound* TSearchThread::GetFound(int32_t Index) {
  std::lock_guard<std::mutex> Lock(FSection);
  if (Index < 0 || static_cast<std::size_t>(Index) >= FResults.size()) return nullptr;
  return &FResults[static_cast<std::size_t>(Index)];
}

int32_t TSearchThread::ListErrorCount() {
  std::lock_guard<std::mutex> Lock(FSection);
  return static_cast<int32_t>(FListErrors.size());
}

bool TSearchThread::GetListError(int32_t Index, WideString& Path, NarrowString& Reason) {
  std::lock_guard<std::mutex> Lock(FSection);
  if (Index < 0 || static_cast<std::size_t>(Index) >= FListErrors.size()) return false;
  Path = FListErrors[static_cast<std::size_t>(Index)].Path;
  Reason = FListErrors[static_cast<std::size_t>(Index)].Reason;
  return true;
}

float TSearchThread::Progress() {
  std::lock_guard<std::mutex> Lock(FSection);
  return FScanner->Progress();
}

// The worker's body. Nothing leaves it: a walk that fails (out of memory, say) ends the search
// with the hits found so far, and the running flag is cleared in every case.
void TSearchThread::Execute() {
  try {
    FScanner->Run();
  } catch (...) {
  }
  SetRunning(false);
}

void TSearchThread::SetRunning(bool Value) {
  std::lock_guard<std::mutex> Lock(FSection);
  FRunning = Value;
}

// On the worker, after each folder. Records are built outside the lock; the lock is held for
// one append per hit and once for the cancel flag.
void TSearchThread::FolderScanned(TStructScanner& Sender, TFileItemList& Items, int32_t ItemCount,
                                  bool& Stop) {
  std::shared_ptr<const WideString> Folder;  // made at the folder's first hit, shared by the rest
  for (int32_t I = 0; I < ItemCount; ++I) {
    TFileItem& Item = Items[I];
    // A listing thread may have asked already.
    if (Item.Wanted == 0) continue;
    if (Item.Wanted < 0 &&
        (!Reports(FKinds, Item) || FNames->Find(Item.Name, FScratch) == TNameSet::NotFound))
      continue;
    Sender.CompleteItem(Item);
    if (!Folder) Folder = std::make_shared<const WideString>(Sender.CurrentFolder());
    TFileFound Found;
    Found.Name = Item.Name;
    Found.SetFolder(Folder);
    const WideString& Prefix = Sender.CurrentPrefix();
    Found.FullPath.reserve(Prefix.size() + Item.Name.size());
    Found.FullPath.assign(Prefix).append(Item.Name);
    Found.Attributes = Item.Attributes;
    Found.Size = Item.Size;
    Found.IsDirectory = Item.IsDirectory;
    Found.Kind = Item.Kind;
    std::lock_guard<std::mutex> Lock(FSection);
    FResults.push_back(std::move(Found));
  }
  std::lock_guard<std::mutex> Lock(FSection);
  Stop = FCancelRequested;
}

void TSearchThread::ClearResults() {
  std::lock_guard<std::mutex> Lock(FSection);
  FResults.clear();
}
