// The source side of an OLE drag of files: a data object that offers one list of paths as
// CF_HDROP, the enumerator of that single format, and the drop source that drives the drag loop.
//
// The objects are reference-counted COM objects: each starts with a count of 0, its creator hands
// out the first reference, and it deletes itself when the last reference is released. They are
// used on the window's thread, which initialised OLE; only the count is changed atomically.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <vector>

#include "platform/Text.h"
#include "platform/winFileList.h"

// Number of drag objects (of any of the three classes) alive in the process; for tests that check
// that the last Release frees an object.
inline std::atomic<long> LiveDragObjects{0};

// IUnknown for a class that implements the one interface I: QueryInterface answers S_OK with an
// added reference for IUnknown and I, and E_NOINTERFACE with a null result for anything else.
// COM interfaces have no virtual destructor: an object is freed by its own Release, never
// deleted through an interface pointer, so the warning about the bases' destructors does not
// apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class I>
class TRefCountedObject : public I {
 public:
  TRefCountedObject() { ++LiveDragObjects; }
  virtual ~TRefCountedObject() { --LiveDragObjects; }
  TRefCountedObject(const TRefCountedObject&) = delete;
  TRefCountedObject& operator=(const TRefCountedObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
    if (!Object) return E_POINTER;
    if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, __uuidof(I))) {
      *Object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefCount; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG Count = --FRefCount;
    if (Count == 0) delete this;
    return Count;
  }

 private:
  std::atomic<ULONG> FRefCount{0};
};
#pragma GCC diagnostic pop

// The format that the data object serves and the enumerator lists: CF_HDROP in global memory.
inline constexpr FORMATETC FileListFormat{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

// IDataObject offering FFiles as CF_HDROP, or FWideFiles in the wide form when FWide is set.
// Only cfFormat of a FORMATETC is examined.
class TDragDrop : public TRefCountedObject<IDataObject> {
 public:
  TStringList FFiles;                  // the paths to offer, narrow, in order; owned
  std::vector<WideString> FWideFiles;  // the paths to offer when FWide
  bool FWide = false;

  // A new block for every call; the receiver owns it. E_OUTOFMEMORY when no block could be made
  // (the medium is then untouched), DV_E_FORMATETC for any format but CF_HDROP.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* Format, STGMEDIUM* Medium) override;
  // As GetData: the medium's tymed, handle and pUnkForRelease are replaced by a new block; a block
  // that the medium held before is neither written nor freed.
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* Format, STGMEDIUM* Medium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* Format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* FormatIn,
                                                  FORMATETC* FormatOut) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* Format, STGMEDIUM* Medium, BOOL Release) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* Format, DWORD Flags, IAdviseSink* Sink,
                                    DWORD* Connection) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD Connection) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** Enum) override;
};

// IEnumFORMATETC listing FileListFormat once. Position 0: not given yet; 1: exhausted. It refers
// to no data object, so it may outlive the one that made it.
class TEnumerator : public TRefCountedObject<IEnumFORMATETC> {
 public:
  HRESULT STDMETHODCALLTYPE Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG Count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** Enum) override;

  LONG FIndex = 0;
};

// IDropSource: Escape cancels, releasing the left button drops, the system draws the cursors.
class TDropSource : public TRefCountedObject<IDropSource> {
 public:
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) override;
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD Effect) override;
};

// Creates a data object holding a copy of Paths and a drop source, and stores one reference to
// each into the outs (count 1, owned by the caller). True; false only when an out is missing.
bool CreateFileDragObjects(const TStringList& Paths, IDataObject** DataObject,
                           IDropSource** DropSource);
// As CreateFileDragObjects, for a data object that offers the exact wide paths (FWide).
bool CreateWideFileDragObjects(const std::vector<WideString>& Paths, IDataObject** DataObject,
                               IDropSource** DropSource);
