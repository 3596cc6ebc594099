/*
 * Builds CF_HDROP blocks: a DROPFILES header whose pFiles is 20, followed by a name list ended by
 * a double zero, in narrow or UTF-16 form. Each block comes from FileListAlloc and is held in a
 * TGlobalBlock. Its bytes are written under a TGlobalLock that ends before the block is handed to
 * the caller with Release. An early return leaves the block with its TGlobalBlock, and nothing is
 * returned.
 */
#include "platform/winFileList.h"

#include <shlobj.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/winScoped.h"

TGlobalAllocProc FileListAlloc = &GlobalAlloc;

namespace {

// Offset of the name list in the block: the size of the DROPFILES header.
constexpr std::uint32_t NameListOffset = 20;
// Checks at compile time that the header is 20 bytes, so the names start right after it.
static_assert(sizeof(DROPFILES) == NameListOffset);

}  // namespace

NarrowString BuildFileNameList(const TStringList& Files) {
  // Starts at 1 for the final zero byte; {"a", "", "bc"} gives 1 + 2 + 3 = 6 bytes, "a\0bc\0\0".
  std::size_t Length = 1;
  for (const NarrowString& File : Files) {
    if (!File.empty()) Length += File.size() + 1;
  }
  // Zero-filled, so only the names are copied; each terminator and the final zero are already in
  // place.
  NarrowString List(Length, '\0');
  std::size_t Pos = 0;
  for (const NarrowString& File : Files) {
    if (File.empty()) continue;
    std::memcpy(List.data() + Pos, File.data(), File.size());
    Pos += File.size() + 1;
  }
  return List;
}

HGLOBAL BuildFileListBlock(const TStringList& Files) {
  const NarrowString Names = BuildFileNameList(Files);
  TGlobalBlock Block(
      FileListAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, NameListOffset + Names.size()));
  if (!Block.Get()) return nullptr;
  {
    TGlobalLock Lock(Block.Get());
    auto* Bytes = static_cast<unsigned char*>(Lock.Data());
    if (!Bytes) return nullptr;  // the block is freed by its owner
    // The block is zero-initialised: pt, fNC and fWide stay 0 (narrow names).
    std::memcpy(Bytes, &NameListOffset, sizeof NameListOffset);
    std::memcpy(Bytes + NameListOffset, Names.data(), Names.size());
  }
  return Block.Release();
}

HGLOBAL BuildWideFileListBlock(const std::vector<WideString>& Files) {
  std::u16string Names;
  for (const WideString& File : Files) {
    if (File.empty()) continue;
    Names += File;
    Names += u'\0';
  }
  // The list's final zero; with no non-empty paths, the list is this one unit.
  Names += u'\0';
  // A count in bytes: the names "a" and "bc" give 6 units, which is 12 bytes, and the block is 32
  // bytes.
  const std::size_t Bytes = Names.size() * sizeof(char16_t);
  TGlobalBlock Block(
      FileListAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, NameListOffset + Bytes));
  if (!Block.Get()) return nullptr;
  {
    TGlobalLock Lock(Block.Get());
    auto* Data = static_cast<unsigned char*>(Lock.Data());
    if (!Data) return nullptr;
    const std::uint32_t Wide = 1;
    std::memcpy(Data, &NameListOffset, sizeof NameListOffset);
    // Sets fWide; the other header fields stay zero from GMEM_ZEROINIT.
    std::memcpy(Data + offsetof(DROPFILES, fWide), &Wide, sizeof Wide);
    std::memcpy(Data + NameListOffset, Names.data(), Bytes);
  }
  return Block.Release();
}
