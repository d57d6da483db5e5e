// The tblx_Ss... exports: each is a thin shell around one operation of the
// spreadsheet handle. The shell clears the handle's last error, checks the
// result pointers, checks the handle's form, runs the operation and maps a
// failure to the export's answer; a bool operation answers 0 for true and 8
// without a text for false.
#include <stdexcept>

#include "sheet/lvsheet_api.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/spreadsheet/spreadsheet_handle.h"

using namespace tblx;

namespace {

// Run body under the common shell. SsCode answers the mapped code of a
// failure; SsValue answers the export's failure value (null, -1 or 0).
template <typename Body>
int SsCode(void* handle, Body&& body) noexcept {
  // ClearLastError sits inside the try as well as the body, because an exception that left this
  // noexcept function would end the process.
  try {
    // The cast restores the type that Alloc put behind the void pointer. A null handle has no
    // error to clear but still reaches the body, so dealing with it is left to the Require call
    // there.
    if (handle) static_cast<ISpreadSheetBasicAW*>(handle)->ClearLastError();
    return body();
  } catch (...) {
    // SsMapException is given only the handle, so it has to run inside the catch, while the
    // exception is still the current one.
    return SsMapException(handle);
  }
}

// R is deduced from the failure argument, not from the body. A pointer export must therefore pass
// a typed null such as static_cast<const T*>(nullptr); a bare nullptr would make the result type
// nullptr_t.
template <typename R, typename Body>
R SsValue(void* handle, R failure, Body&& body) noexcept {
  try {
    if (handle) static_cast<ISpreadSheetBasicAW*>(handle)->ClearLastError();
    return body();
  } catch (...) {
    // The mapped code does not fit a pointer or a count, so it is dropped and the caller gets the
    // failure value instead.
    SsMapException(handle);
    return failure;
  }
}

// A false result throws nothing and so bypasses SsMapException; the caller gets the bare code.
int Answer(bool done) { return done ? kResultOk : kResultFailed; }

// Throws instead of returning a code, so that the surrounding shell turns a null pointer into the
// failure answer of that export: a code under SsCode, null under SsValue. A caller with a single
// pointer passes it twice.
void CheckPointers(const void* a, const void* b, const char* message) {
  if (!a || !b) throw std::invalid_argument(message);
}

// The character size picks the form: one byte asks for the narrow handle, anything else for the
// wide one. The branch has to be if constexpr, since the branch not taken yields a reference to
// the other form, which does not convert to SpreadSheet<T>&.
template <typename T>
SpreadSheet<T>& RequireForm(void* handle) {
  if constexpr (sizeof(T) == 1)
    return RequireHandleA(handle);
  else
    return RequireHandleW(handle);
}

// The text exports, written once for both forms.
template <typename T>
int CreateDoc(void* h, const T* app, const T* path, const T* options) {
  // CreateDoc, like OpenDoc and SaveDoc below, gives no result to test, so reaching return 0 means
  // success and trouble must arrive as an exception. Capturing by reference is sound because
  // SsCode runs the body before it returns.
  return SsCode(h, [&] { RequireForm<T>(h).CreateDoc(app, path, options); return 0; });
}
template <typename T>
int OpenDoc(void* h, const T* app, const T* path, const T* options) {
  return SsCode(h, [&] { RequireForm<T>(h).OpenDoc(app, path, options); return 0; });
}
template <typename T>
int SaveDoc(void* h, const T* path, const T* format) {
  return SsCode(h, [&] { RequireForm<T>(h).SaveDoc(path, format); return 0; });
}
template <typename T>
const T* GetCurApp(void* h) {
  return SsValue(h, static_cast<const T*>(nullptr), [&] { return RequireForm<T>(h).GetCurApp(); });
}
template <typename T>
const T* GetCurSheet(void* h) {
  return SsValue(h, static_cast<const T*>(nullptr), [&] { return RequireForm<T>(h).GetCurSheet(); });
}
template <typename T>
int SetCurSheet(void* h, const T* name) {
  // Two failure routes meet here: false becomes kResultFailed through Answer, while an exception
  // becomes the code that SsMapException returns.
  return SsCode(h, [&] { return Answer(RequireForm<T>(h).SetCurSheet(name)); });
}
template <typename T>
int InsertSheet(void* h, const T* name, int position) {
  return SsCode(h, [&] { return Answer(RequireForm<T>(h).InsertSheet(name, position)); });
}
template <typename T>
int RemoveSheet(void* h, const T* name) {
  return SsCode(h, [&] { return Answer(RequireForm<T>(h).RemoveSheet(name)); });
}
template <typename T>
int RenameCurSheet(void* h, const T* name) {
  return SsCode(h, [&] { return Answer(RequireForm<T>(h).RenameCurSheet(name)); });
}
template <typename T>
int GetEntryPos(void* h, int kind, const T* text) {
  // Minus one is the answer when an exception ends the lookup; a value returned by the lookup
  // itself passes through unchanged.
  return SsValue(h, -1, [&] { return RequireForm<T>(h).GetEntryPos(kind, text); });
}
template <typename T>
const T* GetEntryName(void* h, int kind, int index) {
  return SsValue(h, static_cast<const T*>(nullptr), [&] { return RequireForm<T>(h).GetEntryName(kind, index); });
}
template <typename T>
const T* GetCurCellAY(void* h, int* y) {
  return SsValue(h, static_cast<const T*>(nullptr), [&] {
    // Checked before RequireForm, so a null y is what gets reported even if the handle is wrong
    // too, and the operation never receives the null pointer.
    CheckPointers(y, y, "null y");
    return RequireForm<T>(h).GetCurCellAY(y);
  });
}
template <typename T>
int SetCurCellByAY(void* h, const T* letters, int y) {
  return SsCode(h, [&] { return Answer(RequireForm<T>(h).SetCurCellByAY(letters, y)); });
}
// T occurs in neither the parameters nor the result, so callers must name it. It decides only
// which form of handle is demanded.
template <typename T>
const void* GetCurCellContentPtr(void* h, unsigned type) {
  return SsValue(h, static_cast<const void*>(nullptr), [&] { return RequireForm<T>(h).GetCurCellContentPtr(type); });
}
template <typename T>
int SetCurCellContent(void* h, unsigned type, const void* value, int flags) {
  return SsCode(h, [&] { return Answer(RequireForm<T>(h).SetCurCellContent(type, value, flags)); });
}
template <typename T>
const T* GetCurCellFormat(void* h, int* type, int flags) {
  return SsValue(h, static_cast<const T*>(nullptr), [&] {
    // The content type comes back through this pointer beside the returned text, so a call without
    // it is refused before the handle is looked at.
    CheckPointers(type, type, "null content_type");
    return RequireForm<T>(h).GetCurCellFormat(type, flags);
  });
}
template <typename T>
int SetCurCellFormat(void* h, int type, const T* format, int flags) {
  return SsCode(h, [&] { return Answer(RequireForm<T>(h).SetCurCellFormat(type, format, flags)); });
}
// The record is untyped, yet the font record of operation 4 holds a face name in the form of the
// handle. Demanding the handle of form T keeps a char face from being read as wchar_t, or the
// reverse.
template <typename T>
int DoAreaOperation(void* h, int cx, int cy, unsigned operation, const void* record) {
  return SsCode(h, [&] { return Answer(RequireForm<T>(h).DoAreaOperation(cx, cy, operation, record)); });
}

// A handle's last error in its own form; null for a null handle or one of
// the other form, and nothing is stored then.
template <typename T>
const T* GetLastError(void* h) {
  // SsValue cannot be used here: it would clear the last error before the body could read it.
  try {
    auto* basic = static_cast<ISpreadSheetBasicAW*>(h);
    // The downcast below is valid only if the object really is a SpreadSheet<T>, and this test
    // establishes that. For a wide handle asked through the narrow export, IsWide() is true and
    // sizeof(char) != 1 is false; they differ, so the answer is null.
    if (!basic || basic->IsWide() != (sizeof(T) != 1)) return nullptr;
    return static_cast<SpreadSheet<T>*>(basic)->GetLastError();
  } catch (...) {
    return nullptr;
  }
}

template <typename T>
void* Alloc() {
  // Null also when COM cannot be entered as a single-threaded apartment on
  // this thread (it already belongs to a multithreaded one).
  try {
    // Convert to the interface before the pointer becomes void*. Every export casts the handle
    // back to ISpreadSheetBasicAW*, and that is valid only if exactly this pointer type was
    // stored.
    return static_cast<ISpreadSheetBasicAW*>(new SpreadSheet<T>());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

// The form is fixed here for the life of the handle: exports ending in A need a handle from this
// function, those ending in W one from tblx_SsAllocW.
void* __stdcall tblx_SsAllocA() { return Alloc<char>(); }
void* __stdcall tblx_SsAllocW() { return Alloc<wchar_t>(); }

// Takes a pointer obtained from one of the Alloc exports, once; the handle is dead afterwards.
// Deleting null does nothing, so a failed allocation may be passed in.
void __stdcall tblx_SsDealloc(void* handle) {
  try {
    delete static_cast<ISpreadSheetBasicAW*>(handle);
  } catch (...) {
  }
}

// T follows from the declared pointer types, so the right form is chosen even when the caller
// passes null for some of the texts.
int __stdcall tblx_SsCreateDocA(void* h, const char* app, const char* path, const char* options) {
  return CreateDoc(h, app, path, options);
}
int __stdcall tblx_SsCreateDocW(void* h, const wchar_t* app, const wchar_t* path, const wchar_t* options) {
  return CreateDoc(h, app, path, options);
}
int __stdcall tblx_SsOpenDocA(void* h, const char* app, const char* path, const char* options) {
  return OpenDoc(h, app, path, options);
}
int __stdcall tblx_SsOpenDocW(void* h, const wchar_t* app, const wchar_t* path, const wchar_t* options) {
  return OpenDoc(h, app, path, options);
}

// The code from SsCode is discarded because the export returns nothing. The handle itself stays
// allocated and still needs tblx_SsDealloc.
void __stdcall tblx_SsCloseDoc(void* h) {
  SsCode(h, [&] { RequireHandle(h).CloseDoc(); return 0; });
}

int __stdcall tblx_SsSaveDocA(void* h, const char* path, const char* format) { return SaveDoc(h, path, format); }
int __stdcall tblx_SsSaveDocW(void* h, const wchar_t* path, const wchar_t* format) {
  return SaveDoc(h, path, format);
}

const char* __stdcall tblx_SsGetCurAppA(void* h) { return GetCurApp<char>(h); }
const wchar_t* __stdcall tblx_SsGetCurAppW(void* h) { return GetCurApp<wchar_t>(h); }

// No text crosses this call, so RequireHandle is used instead of RequireForm and one export serves
// both forms. The other exports without a form letter work the same way.
int __stdcall tblx_SsGetSheetCount(void* h) {
  return SsValue(h, -1, [&] { return RequireHandle(h).GetSheetCount(); });
}

const char* __stdcall tblx_SsGetCurSheetA(void* h) { return GetCurSheet<char>(h); }
const wchar_t* __stdcall tblx_SsGetCurSheetW(void* h) { return GetCurSheet<wchar_t>(h); }

int __stdcall tblx_SsSetCurSheetA(void* h, const char* name) { return SetCurSheet(h, name); }
int __stdcall tblx_SsSetCurSheetW(void* h, const wchar_t* name) { return SetCurSheet(h, name); }
int __stdcall tblx_SsInsertSheetA(void* h, const char* name, int position) { return InsertSheet(h, name, position); }
int __stdcall tblx_SsInsertSheetW(void* h, const wchar_t* name, int position) {
  return InsertSheet(h, name, position);
}
int __stdcall tblx_SsRemoveSheetA(void* h, const char* name) { return RemoveSheet(h, name); }
int __stdcall tblx_SsRemoveSheetW(void* h, const wchar_t* name) { return RemoveSheet(h, name); }
int __stdcall tblx_SsRenameCurSheetA(void* h, const char* name) { return RenameCurSheet(h, name); }
int __stdcall tblx_SsRenameCurSheetW(void* h, const wchar_t* name) { return RenameCurSheet(h, name); }

int __stdcall tblx_SsGetCurSheetSize(void* h, int* cx, int* cy) {
  return SsCode(h, [&] {
    // Both pointers are required; a caller interested in one dimension must still supply a place
    // for the other.
    CheckPointers(cx, cy, "null cx or cy");
    return Answer(RequireHandle(h).GetCurSheetSize(cx, cy));
  });
}

int __stdcall tblx_SsFreezeCurSheet(void* h, int x, int y) {
  return SsCode(h, [&] { return Answer(RequireHandle(h).FreezeCurSheet(x, y)); });
}

int __stdcall tblx_SsGetEntryPosA(void* h, int kind, const char* text) { return GetEntryPos(h, kind, text); }
int __stdcall tblx_SsGetEntryPosW(void* h, int kind, const wchar_t* text) { return GetEntryPos(h, kind, text); }

// The arguments carry no character type to deduce from, so the form is named explicitly, as in the
// other getters that return text.
const char* __stdcall tblx_SsGetEntryNameA(void* h, int kind, int index) { return GetEntryName<char>(h, kind, index); }
const wchar_t* __stdcall tblx_SsGetEntryNameW(void* h, int kind, int index) {
  return GetEntryName<wchar_t>(h, kind, index);
}

int __stdcall tblx_SsSetEntryExtent(void* h, int kind, int index, double extent) {
  return SsCode(h, [&] { return Answer(RequireHandle(h).SetEntryExtent(kind, index, extent)); });
}

// Here operation comes before kind and index. All four values are int, so a swapped pair would
// compile without complaint.
int __stdcall tblx_SsDoEntryOperation(void* h, int operation, int kind, int index, int count) {
  return SsCode(h, [&] { return Answer(RequireHandle(h).DoEntryOperation(operation, kind, index, count)); });
}

int __stdcall tblx_SsGetCurCellXY(void* h, int* x, int* y) {
  return SsCode(h, [&] {
    CheckPointers(x, y, "null x or y");
    return Answer(RequireHandle(h).GetCurCellXY(x, y));
  });
}

int __stdcall tblx_SsSetCurCellByXY(void* h, int x, int y) {
  return SsCode(h, [&] { return Answer(RequireHandle(h).SetCurCellByXY(x, y)); });
}

// Only the last letter marks the form: AYA works with char, AYW with wchar_t.
const char* __stdcall tblx_SsGetCurCellAYA(void* h, int* y) { return GetCurCellAY<char>(h, y); }
const wchar_t* __stdcall tblx_SsGetCurCellAYW(void* h, int* y) { return GetCurCellAY<wchar_t>(h, y); }

int __stdcall tblx_SsSetCurCellByAYA(void* h, const char* letters, int y) { return SetCurCellByAY(h, letters, y); }
int __stdcall tblx_SsSetCurCellByAYW(void* h, const wchar_t* letters, int y) {
  return SetCurCellByAY(h, letters, y);
}

int __stdcall tblx_SsOpenCellArray(void* h, int cx, int cy, int mode) {
  return SsCode(h, [&] { RequireHandle(h).OpenCellArray(cx, cy, mode); return 0; });
}

// Closing in write mode is what sends the values and formats held by the write array. A block the
// back end refuses is therefore reported here, not by the export that set the cell.
int __stdcall tblx_SsCloseCellArray(void* h, int mode) {
  return SsCode(h, [&] { RequireHandle(h).CloseCellArray(mode); return 0; });
}

int __stdcall tblx_SsGetCurCellContentType(void* h) {
  // 0 (no content) is also the failure answer.
  return SsValue(h, 0, [&] { return RequireHandle(h).GetCurCellContentType(); });
}

const void* __stdcall tblx_SsGetCurCellContentPtrA(void* h, unsigned type) {
  return GetCurCellContentPtr<char>(h, type);
}
const void* __stdcall tblx_SsGetCurCellContentPtrW(void* h, unsigned type) {
  return GetCurCellContentPtr<wchar_t>(h, type);
}

// The value is a void pointer, so <char> must be spelled out; writing <wchar_t> here would compile
// and then demand a wide handle.
int __stdcall tblx_SsSetCurCellContentA(void* h, unsigned type, const void* value, int flags) {
  return SetCurCellContent<char>(h, type, value, flags);
}
int __stdcall tblx_SsSetCurCellContentW(void* h, unsigned type, const void* value, int flags) {
  return SetCurCellContent<wchar_t>(h, type, value, flags);
}

const char* __stdcall tblx_SsGetCurCellFormatA(void* h, int* type, int flags) {
  return GetCurCellFormat<char>(h, type, flags);
}
const wchar_t* __stdcall tblx_SsGetCurCellFormatW(void* h, int* type, int flags) {
  return GetCurCellFormat<wchar_t>(h, type, flags);
}

int __stdcall tblx_SsSetCurCellFormatA(void* h, int type, const char* format, int flags) {
  return SetCurCellFormat(h, type, format, flags);
}
int __stdcall tblx_SsSetCurCellFormatW(void* h, int type, const wchar_t* format, int flags) {
  return SetCurCellFormat(h, type, format, flags);
}

// The suffix matters although no parameter is text, because the record may point to some.
int __stdcall tblx_SsDoAreaOperationA(void* h, int cx, int cy, unsigned operation, const void* record) {
  return DoAreaOperation<char>(h, cx, cy, operation, record);
}
int __stdcall tblx_SsDoAreaOperationW(void* h, int cx, int cy, unsigned operation, const void* record) {
  return DoAreaOperation<wchar_t>(h, cx, cy, operation, record);
}

// One export is enough for both forms: the page records for margins, page fitting and print titles
// contain numbers only.
int __stdcall tblx_SsDoPageOperation(void* h, unsigned operation, const void* argument) {
  return SsCode(h, [&] { RequireHandle(h).DoPageOperation(operation, argument); return 0; });
}

// Ask for the text directly after the failing call. The next export that runs under the shell
// clears it first, even if that export succeeds.
const char* __stdcall tblx_SsGetLastErrorA(void* h) { return GetLastError<char>(h); }
const wchar_t* __stdcall tblx_SsGetLastErrorW(void* h) { return GetLastError<wchar_t>(h); }

}  // extern "C"
