/*
 * Orders hits by a result column: MakeHitKey puts a hit's value for the column into a reused key,
 * CompareHitKeys turns two keys into -1, 0 or +1, and CompareHits does both for two hits.
 */
#include "engine/FileFound.h"

// A function-local static gives every hit without a folder one empty text that outlives all hits.
const WideString& TFileFound::NoFolder() {
  static const WideString None;
  return None;
}

void MakeHitKey(const TFileFound& Hit, TResultColumn Column, THitKey& Key) {
  switch (Column) {
    case rcSize:
      Key.Size = Hit.Size;
      break;
    case rcLocation:
      WideToNarrow(Hit.Folder(), Key.Text);
      break;
    default:  // Name, and Type, which orders by name too
      WideToNarrow(Hit.Name, Key.Text);
      break;
  }
}

int CompareHitKeys(const THitKey& A, const THitKey& B, TResultColumn Column) {
  // The two comparisons give the sign directly, where subtracting two 64-bit sizes could overflow.
  if (Column == rcSize) return (A.Size > B.Size) - (A.Size < B.Size);
  const int C = CompareBytes(A.Text, B.Text);
  return (C > 0) - (C < 0);
}

int CompareHits(const TFileFound& A, const TFileFound& B, TResultColumn Column, THitKey& KeyA,
                THitKey& KeyB) {
  MakeHitKey(A, Column, KeyA);
  MakeHitKey(B, Column, KeyB);
  return CompareHitKeys(KeyA, KeyB, Column);
}
