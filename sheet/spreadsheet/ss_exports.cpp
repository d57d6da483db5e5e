// The tblx_Ss... exports: the common shell (clear the last error, check the
// result pointers, check the handle's form, run, map the failure). The Excel
// and Calc back ends are not part of this build: a create or open answers
// "Application not supported." and every operation on a document answers
// "Document not opened.".
#include <stdexcept>
#include <type_traits>

#include "sheet/lvsheet_api.h"
#include "sheet/spreadsheet/export_error.h"
#include "sheet/spreadsheet/spreadsheet_handle.h"

using namespace tblx;

namespace {

// Runs body under the common shell; failure is what the export answers when
// the body throws (a code-returning export answers the mapped code).
template <typename R, typename Body>
R SsCall(void* handle, R failure, Body&& body) noexcept {
  try {
    if (handle) static_cast<ISpreadSheetBasicAW*>(handle)->ClearLastError();
    return body();
  } catch (...) {
    int code = SsMapException(handle);
    if constexpr (std::is_same_v<R, int>)
      return failure == kResultOk ? code : failure;
    else
      return failure;
  }
}

// The operations below need a document; no back end exists in this build,
// so they end in RequirePolicy's "Document not opened.".
[[noreturn]] void OnDocument(ISpreadSheetBasicAW& handle) {
  static_cast<void>(handle);
  throw export_error(kResultFailed, "Document not opened.");
}

template <typename T>
[[noreturn]] void OnDocument(SpreadSheet<T>& handle) {
  handle.RequirePolicy();
  throw std::logic_error("spreadsheet back end without operations");
}

void CheckPointers(const void* a, const void* b, const char* message) {
  if (!a || !b) throw std::invalid_argument(message);
}

const int kCode = kResultOk;  // failure marker: answer the mapped code

}  // namespace

extern "C" {

void* __stdcall tblx_SsAllocA() {
  try {
    return static_cast<ISpreadSheetBasicAW*>(new SpreadSheet<char>());
  } catch (...) {
    return nullptr;
  }
}

void* __stdcall tblx_SsAllocW() {
  try {
    return static_cast<ISpreadSheetBasicAW*>(new SpreadSheet<wchar_t>());
  } catch (...) {
    return nullptr;
  }
}

void __stdcall tblx_SsDealloc(void* handle) {
  try {
    delete static_cast<ISpreadSheetBasicAW*>(handle);
  } catch (...) {
  }
}

int __stdcall tblx_SsCreateDocA(void* h, const char* app, const char* path, const char* options) {
  return SsCall(h, kCode, [&] { RequireHandleA(h).CreateDoc(app, path, options); return 0; });
}
int __stdcall tblx_SsCreateDocW(void* h, const wchar_t* app, const wchar_t* path, const wchar_t* options) {
  return SsCall(h, kCode, [&] { RequireHandleW(h).CreateDoc(app, path, options); return 0; });
}
int __stdcall tblx_SsOpenDocA(void* h, const char* app, const char* path, const char* options) {
  return SsCall(h, kCode, [&] { RequireHandleA(h).OpenDoc(app, path, options); return 0; });
}
int __stdcall tblx_SsOpenDocW(void* h, const wchar_t* app, const wchar_t* path, const wchar_t* options) {
  return SsCall(h, kCode, [&] { RequireHandleW(h).OpenDoc(app, path, options); return 0; });
}

void __stdcall tblx_SsCloseDoc(void* h) {
  SsCall(h, kCode, [&] { RequireHandle(h).CloseDoc(); return 0; });
}

int __stdcall tblx_SsSaveDocA(void* h, const char* path, const char*) {
  return SsCall(h, kCode, [&] { RequireHandleA(h).SaveDoc(path); return 0; });
}
int __stdcall tblx_SsSaveDocW(void* h, const wchar_t* path, const wchar_t*) {
  return SsCall(h, kCode, [&] { RequireHandleW(h).SaveDoc(path); return 0; });
}

const char* __stdcall tblx_SsGetCurAppA(void* h) {
  return SsCall(h, static_cast<const char*>(nullptr), [&] { return RequireHandleA(h).GetCurApp(); });
}
const wchar_t* __stdcall tblx_SsGetCurAppW(void* h) {
  return SsCall(h, static_cast<const wchar_t*>(nullptr), [&] { return RequireHandleW(h).GetCurApp(); });
}

int __stdcall tblx_SsGetSheetCount(void* h) {
  return SsCall(h, -1, [&]() -> int { OnDocument(RequireHandle(h)); });
}

const char* __stdcall tblx_SsGetCurSheetA(void* h) {
  return SsCall(h, static_cast<const char*>(nullptr), [&]() -> const char* { OnDocument(RequireHandleA(h)); });
}
const wchar_t* __stdcall tblx_SsGetCurSheetW(void* h) {
  return SsCall(h, static_cast<const wchar_t*>(nullptr), [&]() -> const wchar_t* { OnDocument(RequireHandleW(h)); });
}

int __stdcall tblx_SsSetCurSheetA(void* h, const char*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsSetCurSheetW(void* h, const wchar_t*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleW(h)); });
}
int __stdcall tblx_SsInsertSheetA(void* h, const char*, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsInsertSheetW(void* h, const wchar_t*, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleW(h)); });
}
int __stdcall tblx_SsRemoveSheetA(void* h, const char*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsRemoveSheetW(void* h, const wchar_t*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleW(h)); });
}
int __stdcall tblx_SsRenameCurSheetA(void* h, const char*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsRenameCurSheetW(void* h, const wchar_t*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleW(h)); });
}

int __stdcall tblx_SsGetCurSheetSize(void* h, int* cx, int* cy) {
  return SsCall(h, kCode, [&]() -> int {
    CheckPointers(cx, cy, "null cx or cy");
    OnDocument(RequireHandle(h));
  });
}

int __stdcall tblx_SsFreezeCurSheet(void* h, int, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandle(h)); });
}

int __stdcall tblx_SsGetEntryPosA(void* h, int, const char*) {
  return SsCall(h, -1, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsGetEntryPosW(void* h, int, const wchar_t*) {
  return SsCall(h, -1, [&]() -> int { OnDocument(RequireHandleW(h)); });
}

const char* __stdcall tblx_SsGetEntryNameA(void* h, int, int) {
  return SsCall(h, static_cast<const char*>(nullptr), [&]() -> const char* { OnDocument(RequireHandleA(h)); });
}
const wchar_t* __stdcall tblx_SsGetEntryNameW(void* h, int, int) {
  return SsCall(h, static_cast<const wchar_t*>(nullptr), [&]() -> const wchar_t* { OnDocument(RequireHandleW(h)); });
}

int __stdcall tblx_SsSetEntryExtent(void* h, int, int, double) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandle(h)); });
}

int __stdcall tblx_SsDoEntryOperation(void* h, int, int, int, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandle(h)); });
}

int __stdcall tblx_SsGetCurCellXY(void* h, int* x, int* y) {
  return SsCall(h, kCode, [&]() -> int {
    CheckPointers(x, y, "null x or y");
    OnDocument(RequireHandle(h));
  });
}

int __stdcall tblx_SsSetCurCellByXY(void* h, int, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandle(h)); });
}

const char* __stdcall tblx_SsGetCurCellAYA(void* h, int* y) {
  return SsCall(h, static_cast<const char*>(nullptr), [&]() -> const char* {
    CheckPointers(y, y, "null y");
    OnDocument(RequireHandleA(h));
  });
}
const wchar_t* __stdcall tblx_SsGetCurCellAYW(void* h, int* y) {
  return SsCall(h, static_cast<const wchar_t*>(nullptr), [&]() -> const wchar_t* {
    CheckPointers(y, y, "null y");
    OnDocument(RequireHandleW(h));
  });
}

int __stdcall tblx_SsSetCurCellByAYA(void* h, const char*, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsSetCurCellByAYW(void* h, const wchar_t*, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleW(h)); });
}

int __stdcall tblx_SsOpenCellArray(void* h, int cx, int cy, int) {
  return SsCall(h, kCode, [&]() -> int {
    ISpreadSheetBasicAW& handle = RequireHandle(h);
    if (cx < 1 || cy < 1) throw std::invalid_argument("invalid array size");
    if (cx == 1 && cy == 1) throw std::invalid_argument("single cell array not supported");
    OnDocument(handle);
  });
}

int __stdcall tblx_SsCloseCellArray(void* h, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandle(h)); });
}

int __stdcall tblx_SsGetCurCellContentType(void* h) {
  return SsCall(h, 0, [&]() -> int { OnDocument(RequireHandle(h)); });
}

const void* __stdcall tblx_SsGetCurCellContentPtrA(void* h, unsigned) {
  return SsCall(h, static_cast<const void*>(nullptr), [&]() -> const void* { OnDocument(RequireHandleA(h)); });
}
const void* __stdcall tblx_SsGetCurCellContentPtrW(void* h, unsigned) {
  return SsCall(h, static_cast<const void*>(nullptr), [&]() -> const void* { OnDocument(RequireHandleW(h)); });
}

int __stdcall tblx_SsSetCurCellContentA(void* h, unsigned, const void*, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsSetCurCellContentW(void* h, unsigned, const void*, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleW(h)); });
}

const char* __stdcall tblx_SsGetCurCellFormatA(void* h, int* type, int) {
  return SsCall(h, static_cast<const char*>(nullptr), [&]() -> const char* {
    CheckPointers(type, type, "null content_type");
    OnDocument(RequireHandleA(h));
  });
}
const wchar_t* __stdcall tblx_SsGetCurCellFormatW(void* h, int* type, int) {
  return SsCall(h, static_cast<const wchar_t*>(nullptr), [&]() -> const wchar_t* {
    CheckPointers(type, type, "null content_type");
    OnDocument(RequireHandleW(h));
  });
}

int __stdcall tblx_SsSetCurCellFormatA(void* h, int, const char*, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsSetCurCellFormatW(void* h, int, const wchar_t*, int) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleW(h)); });
}

int __stdcall tblx_SsDoAreaOperationA(void* h, int, int, unsigned, const void*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleA(h)); });
}
int __stdcall tblx_SsDoAreaOperationW(void* h, int, int, unsigned, const void*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandleW(h)); });
}

int __stdcall tblx_SsDoPageOperation(void* h, unsigned, const void*) {
  return SsCall(h, kCode, [&]() -> int { OnDocument(RequireHandle(h)); });
}

const char* __stdcall tblx_SsGetLastErrorA(void* h) {
  try {
    if (!h || static_cast<ISpreadSheetBasicAW*>(h)->IsWide()) return nullptr;
    return static_cast<SpreadSheet<char>*>(h)->GetLastError();
  } catch (...) {
    return nullptr;
  }
}

const wchar_t* __stdcall tblx_SsGetLastErrorW(void* h) {
  try {
    if (!h || !static_cast<ISpreadSheetBasicAW*>(h)->IsWide()) return nullptr;
    return static_cast<SpreadSheet<wchar_t>*>(h)->GetLastError();
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"
