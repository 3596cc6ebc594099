// THashTable: a chained hash table of 2711 fixed buckets that maps wide-string keys to object
// references it does not own. The keyed operations (GetData, Contains, SetData) lower-case their
// key with the system's lower-case mapping, so keys compare without regard to case.
//
// Used as the search's name set (keys only) and as the file-type cache (extension -> description).
// The table has no lock: one thread at a time uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Text.h"

// Base of every object that a THashTable can refer to (and free, with Clear(true)).
class TObject {
 public:
  virtual ~TObject() = default;
};

// One entry: the key as stored and the data reference, which the entry does not own.
class THashValue {
 public:
  WideString Key;
  TObject* Data = nullptr;
};

// The ELF hash of the System V ABI over the low byte of every UTF-16 code unit, modulo
// BucketCount. The empty key gives 0.
uint16_t HashKey(std::u16string_view Key, uint16_t BucketCount);

class THashTable {
 public:
  static constexpr uint16_t DefaultBucketCount = 2711;

  THashTable();
  virtual ~THashTable();
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;

  // Removes every entry; with FreeData also deletes each entry's data object once (null skipped).
  // Bucket lists stay allocated.
  void Clear(bool FreeData);
  // Looks the key up unchanged; with Create appends a new entry with null data when none matches.
  // Creates the slot's bucket list on first use, also for a pure lookup.
  THashValue* Find(std::u16string_view Key, bool Create);
  TObject* GetData(std::u16string_view Key);
  bool Contains(std::u16string_view Key);
  // Stores Data under the lower-cased key; a previous reference is overwritten, not freed.
  void SetData(std::u16string_view Key, TObject* Data);

  uint16_t BucketCount() const { return FBucketCount; }
  // Number of slots whose bucket list has been created (for tests of the lazy allocation).
  std::size_t AllocatedBucketCount() const;

 private:
  using TBucket = std::vector<std::unique_ptr<THashValue>>;
  // Lower-cases Key into FScratch and returns a view of it.
  std::u16string_view Lowered(std::u16string_view Key);

  uint16_t FBucketCount;
  std::vector<std::unique_ptr<TBucket>> FBuckets;
  WideString FScratch;  // the lower-cased copy of the key of the keyed operation under way
};
