#include "shell/winDragDrop.h"

#include <shlobj.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/winScoped.h"

TGlobalAllocProc FileListAlloc = &GlobalAlloc;

namespace {

// Offset of the name list in the block: the size of the DROPFILES header.
constexpr std::uint32_t NameListOffset = 20;
static_assert(sizeof(DROPFILES) == NameListOffset);

HRESULT FillMediumWithFileList(const TDragDrop& Data, STGMEDIUM& Medium) {
  HGLOBAL Block =
      Data.FWide ? BuildWideFileListBlock(Data.FWideFiles) : BuildFileListBlock(Data.FFiles);
  if (!Block) return E_OUTOFMEMORY;
  Medium.tymed = TYMED_HGLOBAL;
  Medium.hGlobal = Block;
  Medium.pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT GetFileListData(const TDragDrop& Data, const FORMATETC* Format, STGMEDIUM* Medium) {
  if (!Format || !Medium) return E_INVALIDARG;
  if (Format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
  return FillMediumWithFileList(Data, *Medium);
}

}  // namespace

NarrowString BuildFileNameList(const TStringList& Files) {
  std::size_t Length = 1;
  for (const NarrowString& File : Files) {
    if (!File.empty()) Length += File.size() + 1;
  }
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
  Names += u'\0';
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
    std::memcpy(Data + offsetof(DROPFILES, fWide), &Wide, sizeof Wide);
    std::memcpy(Data + NameListOffset, Names.data(), Bytes);
  }
  return Block.Release();
}

// ---- TDragDrop ----

HRESULT STDMETHODCALLTYPE TDragDrop::GetData(FORMATETC* Format, STGMEDIUM* Medium) {
  return GetFileListData(*this, Format, Medium);
}

HRESULT STDMETHODCALLTYPE TDragDrop::GetDataHere(FORMATETC* Format, STGMEDIUM* Medium) {
  return GetFileListData(*this, Format, Medium);
}

HRESULT STDMETHODCALLTYPE TDragDrop::QueryGetData(FORMATETC* Format) {
  if (!Format) return E_INVALIDARG;
  return Format->cfFormat == CF_HDROP ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TDragDrop::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TDragDrop::SetData(FORMATETC*, STGMEDIUM*, BOOL) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TDragDrop::EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) {
  if (!Enum) return E_INVALIDARG;
  *Enum = nullptr;
  if (Direction != DATADIR_GET) return E_NOTIMPL;
  auto* Enumerator = new TEnumerator;
  Enumerator->AddRef();
  *Enum = Enumerator;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TDragDrop::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TDragDrop::DUnadvise(DWORD) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TDragDrop::EnumDAdvise(IEnumSTATDATA** Enum) {
  if (Enum) *Enum = nullptr;
  return E_NOTIMPL;
}

// ---- TEnumerator ----

HRESULT STDMETHODCALLTYPE TEnumerator::Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) {
  // At most one element per call, whatever the count: there is only one.
  const bool Give = FIndex == 0 && Formats && Count >= 1;
  if (Give) {
    Formats[0] = FileListFormat;
    FIndex = 1;
  }
  if (Fetched) *Fetched = Give ? 1 : 0;
  return Give ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TEnumerator::Skip(ULONG) {
  if (FIndex != 0) return S_FALSE;
  FIndex = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TEnumerator::Reset() {
  FIndex = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TEnumerator::Clone(IEnumFORMATETC** Enum) {
  if (!Enum) return E_INVALIDARG;
  *Enum = nullptr;
  auto* Copy = new TEnumerator;  // at position 0, whatever this one's position
  Copy->AddRef();
  *Enum = Copy;
  return S_OK;
}

// ---- TDropSource ----

HRESULT STDMETHODCALLTYPE TDropSource::QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) {
  if (EscapePressed) return DRAGDROP_S_CANCEL;
  if (!(KeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TDropSource::GiveFeedback(DWORD) {
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- CreateFileDragObjects ----

bool CreateFileDragObjects(const TStringList& Paths, IDataObject** DataObject,
                           IDropSource** DropSource) {
  if (!DataObject || !DropSource) return false;
  *DataObject = nullptr;
  *DropSource = nullptr;
  auto* Data = new TDragDrop;
  Data->FFiles = Paths;
  auto* Source = new TDropSource;
  Data->AddRef();
  Source->AddRef();
  *DataObject = Data;
  *DropSource = Source;
  return true;
}

bool CreateWideFileDragObjects(const std::vector<WideString>& Paths, IDataObject** DataObject,
                               IDropSource** DropSource) {
  if (!CreateFileDragObjects({}, DataObject, DropSource)) return false;
  auto* Data = static_cast<TDragDrop*>(*DataObject);
  Data->FWideFiles = Paths;
  Data->FWide = true;
  return true;
}
