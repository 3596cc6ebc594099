// THashTable: a chained hash table of 2711 fixed buckets that maps wide-string keys to object
// references it never owns: whoever stores an object keeps it alive while the table refers to it,
// and frees it (the type cache keeps its descriptions in a container of its own). The keyed
// operations (GetData, Contains, SetData) lower-case their key with the system's lower-case
// mapping, so keys compare without regard to case.
//
// Used as the search's name set (keys only) and as the file-type cache (extension -> description).
// The table has no lock: one thread at a time uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Text.h"

// Base of every object that a THashTable can refer to.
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

// The ELF hash of the System V ABI over the low byte of every UTF-16 code unit (28 bits). The
// empty key gives 0.
uint32_t ElfHash(std::u16string_view Key);

// ElfHash modulo BucketCount: THashTable's bucket of a key.
uint16_t HashKey(std::u16string_view Key, uint16_t BucketCount);

class THashTable {
 public:
  static constexpr uint16_t DefaultBucketCount = 2711;

  THashTable();
  virtual ~THashTable();
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;

  // Removes every entry; the data objects are left to their owners.
  void Clear();
  // Looks the key up unchanged; with Create appends a new entry with null data when none matches.
  // Creates the slot's bucket list on first use, also for a pure lookup.
  THashValue* Find(std::u16string_view Key, bool Create);
  TObject* GetData(std::u16string_view Key);
  bool Contains(std::u16string_view Key);
  // Stores Data under the lower-cased key; a previous reference is overwritten, not freed.
  void SetData(std::u16string_view Key, TObject* Data);

  uint16_t BucketCount() const { return FBucketCount; }

 private:
  using TBucket = std::vector<std::unique_ptr<THashValue>>;
  // Lower-cases Key into FScratch and returns a view of it.
  std::u16string_view Lowered(std::u16string_view Key);

  uint16_t FBucketCount;
  std::vector<std::unique_ptr<TBucket>> FBuckets;
  WideString FScratch;  // the lower-cased copy of the key of the keyed operation under way
};

// The search's name set: the names to find, each kept as given. The same keys as a THashTable
// filled with SetData(name, null) and asked with Contains: the same lower-casing, the same
// ElfHash, lengths compared before the system's key comparison of the lower-cased code units.
// Where THashTable's fixed 2711 buckets make chains as long as a thousandth of the names, this set
// is an open-addressed table of at most half load whose slots hold each key's whole hash, so a
// lookup reads one slot for most missing names and costs the same for one name as for a million.
//
// Add only collects the names (back to back in one buffer, as given, in the order added); the
// table is built by the first Contains after them (or Build), placing them in that order: of
// names that lower-case alike, the first one added is the set's. A name is lower-cased when it is
// placed and when its slot's hash matches a name asked for. Each name takes 8 bytes besides its
// code units, and 16 to 32 bytes of table.
//
// No lock: one thread at a time changes the set. Once built, the const operations may be used
// from any number of threads while nothing changes it (the search asks on its worker, and the
// command line's --missing on the owner's thread).
class TNameSet {
 public:
  static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

  void Clear();
  // Makes room for Count names more, of Length code units in all. Room grows by half at least,
  // so that many small reservations cost no more than adding without them.
  void Reserve(std::size_t Count, std::size_t Length = 0);
  // Adds Name; a name that lower-cases like one already in is kept but not placed.
  void Add(std::u16string_view Name);
  // Adds a narrow name, converted as NarrowToWide does.
  void AddNarrow(std::string_view Name);
  // Places the names added since the last Build (Contains does it when needed).
  void Build();
  // True when the lower-cased Name is in the set.
  bool Contains(std::u16string_view Name);
  // After Build: the index of the name placed for Name's key, or NotFound. Scratch is the
  // caller's buffer (one per thread).
  std::size_t Find(std::u16string_view Name, WideString& Scratch) const;
  // The distinct keys among the names.
  std::size_t Count();

  // The names added, duplicates included, in the order added.
  std::size_t Size() const { return FEntries.size(); }
  std::u16string_view Name(std::size_t Index) const;
  // After Build: true when the name at Index lower-cases like a name added before it.
  bool IsDuplicate(std::size_t Index) const;

  // Equal when the same names were added in the same order, compared exactly (case included),
  // built or not.
  friend bool operator==(const TNameSet& A, const TNameSet& B);

 private:
  struct TSlot {
    uint32_t Hash;
    uint32_t Entry;  // index into FEntries + 1; 0 for an empty slot
  };
  struct TEntry {
    uint32_t Offset;  // into FKeys
    uint32_t Length;  // in code units; the top bit set for a duplicate
  };
  static constexpr uint32_t DuplicateBit = 0x80000000u;
  static constexpr uint32_t LengthMask = ~DuplicateBit;

  void Append(std::u16string_view Name);
  // The slot of the lower-cased Key with its hash: its own, or the empty one where it would go.
  // Compare is a buffer of Key.size() code units for the stored names lower-cased.
  std::size_t Probe(std::u16string_view Key, uint32_t Hash, char16_t* Compare) const;
  // Places the entries [From, FEntries.size()) in a table of FSlots' size.
  void Place(std::size_t From);

  std::vector<TSlot> FSlots;  // a power of two in size, or empty
  unsigned FShift = 32;       // 32 - log2(slot count)
  std::vector<TEntry> FEntries;
  std::size_t FPlaced = 0;  // FEntries[0, FPlaced) are in FSlots
  // Bit L set when a key of L code units is in (L < 63); bit 63 for every longer key. A name of
  // another length is no hit without being lower-cased or hashed.
  uint64_t FLengths = 0;
  std::size_t FCount = 0;  // the distinct keys among them
  WideString FKeys;
  WideString FScratch;
};
