#include "engine/HashTypes.h"

uint16_t HashKey(std::u16string_view Key, uint16_t BucketCount) {
  if (Key.empty() || BucketCount == 0) return 0;
  uint32_t H = 0;
  for (char16_t U : Key) {
    H = (H << 4) + (static_cast<uint32_t>(U) & 0xFFu);
    const uint32_t G = H & 0xF0000000u;
    if (G != 0) H = (H ^ (G >> 24)) & 0x0FFFFFFFu;
  }
  return static_cast<uint16_t>(H % BucketCount);
}

THashTable::THashTable() : FBucketCount(DefaultBucketCount), FBuckets(FBucketCount) {}

// Entries and bucket lists go with their unique_ptrs; data objects are never freed here.
THashTable::~THashTable() = default;

void THashTable::Clear(bool FreeData) {
  for (auto& Bucket : FBuckets) {
    if (!Bucket) continue;
    if (FreeData) {
      for (auto& Entry : *Bucket)
        delete Entry->Data;
    }
    Bucket->clear();
  }
}

THashValue* THashTable::Find(std::u16string_view Key, bool Create) {
  std::unique_ptr<TBucket>& Slot = FBuckets[HashKey(Key, FBucketCount)];
  if (!Slot) Slot = std::make_unique<TBucket>();
  for (auto& Entry : *Slot) {
    if (Entry->Key.size() == Key.size() && SameKeyText(Entry->Key.data(), Key.data(), Key.size()))
      return Entry.get();
  }
  if (!Create) return nullptr;
  auto Entry = std::make_unique<THashValue>();
  Entry->Key.assign(Key);
  Slot->push_back(std::move(Entry));
  return Slot->back().get();
}

TObject* THashTable::GetData(std::u16string_view Key) {
  THashValue* Entry = Find(Lowered(Key), false);
  return Entry ? Entry->Data : nullptr;
}

bool THashTable::Contains(std::u16string_view Key) {
  return Find(Lowered(Key), false) != nullptr;
}

void THashTable::SetData(std::u16string_view Key, TObject* Data) {
  Find(Lowered(Key), true)->Data = Data;
}

std::size_t THashTable::AllocatedBucketCount() const {
  std::size_t Count = 0;
  for (const auto& Bucket : FBuckets)
    Count += Bucket ? 1 : 0;
  return Count;
}

std::u16string_view THashTable::Lowered(std::u16string_view Key) {
  FScratch.assign(Key);
  LowerCaseWide(FScratch.data(), FScratch.size());
  return FScratch;
}
