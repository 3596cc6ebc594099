#include "engine/SearchThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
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

struct TSearchThread::TState {
  struct TListErrorRecord {
    WideString Path;
    NarrowString Reason;
  };

  explicit TState(std::unique_ptr<TFolderScanner> FolderScanner)
      : Names(std::make_shared<TNameSet>()),
        Scanner(std::make_unique<TStructScanner>(std::move(FolderScanner))) {}

  // The worker's body. Nothing leaves it: a walk that fails (out of memory, say) ends the search
  // with the hits found so far, and the running flag is cleared in every case.
  static void Execute(std::shared_ptr<TState> State) {
    try {
      State->Scanner->Run();
    } catch (...) {
    }
    std::lock_guard<std::mutex> Lock(State->Section);
    State->Running = false;
    State->Ended = true;
    State->WorkerEnded.notify_all();
  }

  // On the worker, after each folder. Records are built outside the lock; the lock is held for
  // one append per hit and once for the cancel flag.
  void FolderScanned(TStructScanner& Sender, TFileItemList& Items, int32_t ItemCount, bool& Stop) {
    std::shared_ptr<const WideString> Folder;  // made at the folder's first hit, shared by the rest
    for (int32_t I = 0; I < ItemCount; ++I) {
      TFileItem& Item = Items[I];
      // A listing thread may have asked already.
      if (Item.Wanted == 0) continue;
      if (Item.Wanted < 0 &&
          (!Reports(Kinds, Item) || Names->Find(Item.Name, Scratch) == TNameSet::NotFound))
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
      std::lock_guard<std::mutex> Lock(Section);
      if (Abandoned) break;
      Results.push_back(std::move(Found));
    }
    std::lock_guard<std::mutex> Lock(Section);
    Stop = CancelRequested;
  }

  std::mutex Section;
  std::condition_variable WorkerEnded;
  // Shared with the listing threads, which may still ask it after the walk has ended.
  std::shared_ptr<TNameSet> Names;
  WideString Scratch;  // the worker's, for its lookups in Names
  std::unique_ptr<TStructScanner> Scanner;
  bool CancelRequested = false;  // guarded by Section, as are the fields below
  bool Running = false;
  bool Ended = false;      // the worker has ended
  bool Abandoned = false;  // let go of by Cancel: adds nothing more
  float FinalProgress = 0.0f;
  std::deque<TFileFound> Results;  // stable addresses: GetFound hands out pointers
  bool KeepListErrors = false;
  TReportedKinds Kinds = TReportedKinds::All;  // set before Start; read by the worker
  std::deque<TListErrorRecord> ListErrors;
};

TSearchThread::TSearchThread() : TSearchThread(CreateFolderScanner()) {}

TSearchThread::TSearchThread(std::unique_ptr<TFolderScanner> FolderScanner)
    : F(std::make_shared<TState>(std::move(FolderScanner))) {}

TSearchThread::~TSearchThread() {
  Cancel();
}

const TNameSet& TSearchThread::Names() const {
  return *F->Names;
}
void TSearchThread::SetListingThreads(int Count) {
  F->Scanner->SetListingThreads(Count);
}
void TSearchThread::SetWalkFilter(TWalkFilter Filter) {
  F->Scanner->SetFilter(std::move(Filter));
}
void TSearchThread::SetReportedKinds(TReportedKinds Kinds) {
  F->Kinds = Kinds;
}
void TSearchThread::KeepListErrors(bool Keep) {
  F->KeepListErrors = Keep;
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
  if (FWorker.joinable() || IsRunning() || F->Ended) return false;
  TState& State = *F;
  *State.Names = std::move(Names);
  if (State.Names->Size() == 0 || Folders.empty()) return false;
  State.Names->Build();  // on this thread: the worker only reads the set

  TStringList& Roots = State.Scanner->Roots();
  Roots.clear();
  for (const NarrowString& Folder : Folders) {
    if (DirectoryExistsNarrow(Folder)) Roots.push_back(Folder);
  }
  if (Roots.empty()) return false;

  // The callbacks run on the worker, which holds the state: a raw pointer is enough.
  TState* Shared = &State;
  if (State.KeepListErrors) {
    State.Scanner->OnListError = [Shared](const WideString& Path, const NarrowString& Reason) {
      TState::TListErrorRecord Record{Path, Reason};
      std::lock_guard<std::mutex> Lock(Shared->Section);
      if (!Shared->Abandoned) Shared->ListErrors.push_back(std::move(Record));
    };
  }
  // The set is built and only read from here on, by the worker and the listing threads alike;
  // a listing thread may still ask it after the search has ended.
  State.Scanner->IsWanted = [Names = std::shared_ptr<const TNameSet>(State.Names),
                             Kinds = State.Kinds](const TFileItem& Item) {
    thread_local WideString Scratch;
    return Reports(Kinds, Item) && Names->Find(Item.Name, Scratch) != TNameSet::NotFound;
  };
  State.Scanner->OnFolder = [Shared](TStructScanner& Sender, TFileItemList& Items,
                                     int32_t ItemCount, bool& Stop) {
    Shared->FolderScanned(Sender, Items, ItemCount, Stop);
  };

  {
    std::lock_guard<std::mutex> Lock(State.Section);
    State.CancelRequested = false;
    State.Running = true;
  }
  try {
    FWorker = std::thread(&TState::Execute, F);
  } catch (...) {  // no thread to be had: nothing runs
    std::lock_guard<std::mutex> Lock(State.Section);
    State.Running = false;
    return false;
  }
  return true;
}

bool TSearchThread::WaitForWorker() {
  if (!FWorker.joinable()) return true;
  {
    std::unique_lock<std::mutex> Lock(F->Section);
    if (!F->WorkerEnded.wait_for(Lock, CancelGrace, [&] { return F->Ended; })) return false;
  }
  FWorker.join();  // it has ended: this returns at once
  return true;
}

void TSearchThread::Cancel() {
  {
    std::lock_guard<std::mutex> Lock(F->Section);
    F->CancelRequested = true;
  }
  if (WaitForWorker()) return;
  // Stuck in a listing that does not return: the search ends here, and the worker, which holds
  // the state, ends by itself whenever the listing returns.
  {
    std::lock_guard<std::mutex> Lock(F->Section);
    F->Abandoned = true;
    F->Running = false;
    F->FinalProgress = F->Scanner->Progress();
  }
  FWorker.detach();
}

bool TSearchThread::IsRunning() {
  std::lock_guard<std::mutex> Lock(F->Section);
  return F->Running;
}

int32_t TSearchThread::FoundCount() {
  std::lock_guard<std::mutex> Lock(F->Section);
  return static_cast<int32_t>(F->Results.size());
}

const TFileFound* TSearchThread::GetFound(int32_t Index) {
  std::lock_guard<std::mutex> Lock(F->Section);
  if (Index < 0 || static_cast<std::size_t>(Index) >= F->Results.size()) return nullptr;
  return &F->Results[static_cast<std::size_t>(Index)];
}

int32_t TSearchThread::ListErrorCount() {
  std::lock_guard<std::mutex> Lock(F->Section);
  return static_cast<int32_t>(F->ListErrors.size());
}

bool TSearchThread::GetListError(int32_t Index, WideString& Path, NarrowString& Reason) {
  std::lock_guard<std::mutex> Lock(F->Section);
  if (Index < 0 || static_cast<std::size_t>(Index) >= F->ListErrors.size()) return false;
  Path = F->ListErrors[static_cast<std::size_t>(Index)].Path;
  Reason = F->ListErrors[static_cast<std::size_t>(Index)].Reason;
  return true;
}

float TSearchThread::Progress() {
  std::lock_guard<std::mutex> Lock(F->Section);
  return F->Abandoned ? F->FinalProgress : F->Scanner->Progress();
}
