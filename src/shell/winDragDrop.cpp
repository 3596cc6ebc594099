/*
 * Implements the COM methods of the drag objects. The data object answers only CF_HDROP, building
 * a fresh file-list block on each request from its narrow or its wide paths. The enumerator hands
 * out that single format once per pass, and the drop source ends the drag on Escape or when the
 * left button is released. The creation functions give the caller one reference to each new
 * object; the wide variant makes a narrow pair with an empty list, then switches the data object
 * to the wide paths.
 */
#include "shell/winDragDrop.h"

#include <shlobj.h>

namespace {

// A null pUnkForRelease leaves freeing the HGLOBAL to whoever releases the medium, so each call
// hands over a block of its own.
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

// ---- TDragDrop ----

HRESULT STDMETHODCALLTYPE TDragDrop::GetData(FORMATETC* Format, STGMEDIUM* Medium) {
  return GetFileListData(*this, Format, Medium);
}

HRESULT STDMETHODCALLTYPE TDragDrop::GetDataHere(FORMATETC* Format, STGMEDIUM* Medium) {
  return GetFileListData(*this, Format, Medium);
}

HRESULT STDMETHODCALLTYPE TDragDrop::QueryGetData(FORMATETC* Format) {
  if (!Format) return E_INVALIDARG;
  // S_FALSE, a success code, answers any other format, so the caller learns that only CF_HDROP is
  // offered.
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
  // Only the get direction is listed. The out was nulled first, so it is defined on this E_NOTIMPL
  // as well.
  if (Direction != DATADIR_GET) return E_NOTIMPL;
  // The new enumerator starts with a count of 0; this AddRef is the caller's one reference.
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
  // A second call, or a call after Skip, gives nothing and S_FALSE until Reset sets the position
  // back to 0.
  if (Give) {
    Formats[0] = FileListFormat;
    FIndex = 1;
  }
  if (Fetched) *Fetched = Give ? 1 : 0;
  return Give ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE TEnumerator::Skip(ULONG) {
  // Any count skips the one element: S_OK only while it was still to be given.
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
  // Both counts go from 0 to 1 here, so the caller's single Release frees each object.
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
  // The empty narrow list is never served: FWide, set below, makes FillMediumWithFileList build
  // its block from FWideFiles. The cast holds because CreateFileDragObjects stores a TDragDrop
  // into the out.
  if (!CreateFileDragObjects({}, DataObject, DropSource)) return false;
  auto* Data = static_cast<TDragDrop*>(*DataObject);
  Data->FWideFiles = Paths;
  Data->FWide = true;
  return true;
}
