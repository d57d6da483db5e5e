// The exports of lvsheet.dll as a caller declares them: undecorated
// __stdcall functions, A forms with ANSI texts and W forms with UTF-16
// texts. Results are the codes of tblx::ResultCode unless said otherwise.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sheet/tasks/records.h"

extern "C" {

// Application queries.
int __stdcall tblx_DetectAppA(const char* app);
// A and W twins take the same parameters in the same order and differ only in the text type. A
// char text cast to wchar_t would be read two bytes per character, so convert the text or call the
// other twin.
int __stdcall tblx_DetectAppW(const wchar_t* app);
// The text goes into a buffer the caller provides, unlike the tblx_Ss getters that return a
// pointer. The length is passed by address and must be a variable of exactly 32 bits, so a size_t
// will not do in a 64-bit build.
int __stdcall tblx_GetAppExtListA(const char* app, char* buffer, uint32_t* length);
int __stdcall tblx_GetAppExtListW(const wchar_t* app, wchar_t* buffer, uint32_t* length);
int __stdcall tblx_RevealDefaultAppA(uint32_t kind, const char* templatePath, char* buffer, uint32_t* length);
int __stdcall tblx_RevealDefaultAppW(uint32_t kind, const wchar_t* templatePath, wchar_t* buffer, uint32_t* length);
// Two results come back: the code as return value and the type through the pointer.
int __stdcall tblx_DetectTaskTypeByXMLA(const char* path, int* type);
int __stdcall tblx_DetectTaskTypeByXMLW(const wchar_t* path, int* type);

// Export calls.
int __stdcall tblx_ExportTableA(const char* app, HWND parent, const tblx::TableRecordA* record, const char* options);
// The record types differ between the twins just as the texts do, so a TableRecordA must not be
// cast and passed here.
int __stdcall tblx_ExportTableW(const wchar_t* app, HWND parent, const tblx::TableRecordW* record,
                                const wchar_t* options);
// Same shape as tblx_ExportTableA, with the path of an XML file in the place of the record.
int __stdcall tblx_ExportTableFromXMLA(const char* app, HWND parent, const char* xmlPath, const char* options);
int __stdcall tblx_ExportTableFromXMLW(const wchar_t* app, HWND parent, const wchar_t* xmlPath,
                                       const wchar_t* options);
// The template path stands second, before the parent window, whereas tblx_ExportTableA has the
// window second.
int __stdcall tblx_FillTemplateA(const char* app, const char* templatePath, HWND parent,
                                 const tblx::SubstRecordA* record, const char* options);
int __stdcall tblx_FillTemplateW(const wchar_t* app, const wchar_t* templatePath, HWND parent,
                                 const tblx::SubstRecordW* record, const wchar_t* options);
// Two paths of the same type surround the window: template first, XML second. Swapping them
// compiles without a warning.
int __stdcall tblx_FillTemplateFromXMLA(const char* app, const char* templatePath, HWND parent, const char* xmlPath,
                                        const char* options);
int __stdcall tblx_FillTemplateFromXMLW(const wchar_t* app, const wchar_t* templatePath, HWND parent,
                                        const wchar_t* xmlPath, const wchar_t* options);
int __stdcall tblx_ExportChartA(const char* app, HWND parent, const tblx::ChartRecordA* record, const char* options);
int __stdcall tblx_ExportChartW(const wchar_t* app, HWND parent, const tblx::ChartRecordW* record,
                                const wchar_t* options);
// Takes a ChartSubstRecord, not the ChartRecord of tblx_ExportChartA; the two are separate types.
int __stdcall tblx_FillChartTemplateA(const char* app, const char* templatePath, HWND parent,
                                      const tblx::ChartSubstRecordA* record, const char* options);
int __stdcall tblx_FillChartTemplateW(const wchar_t* app, const wchar_t* templatePath, HWND parent,
                                      const tblx::ChartSubstRecordW* record, const wchar_t* options);

// Spreadsheet interface over an opaque handle.
void* __stdcall tblx_SsAllocA();
// Both allocating forms share one tblx_SsDealloc and the calls that carry no text. The handle is a
// plain void pointer, so the compiler accepts any address in its place.
void* __stdcall tblx_SsAllocW();
void __stdcall tblx_SsDealloc(void* handle);
int __stdcall tblx_SsCreateDocA(void* handle, const char* app, const char* path, const char* options);
int __stdcall tblx_SsCreateDocW(void* handle, const wchar_t* app, const wchar_t* path, const wchar_t* options);
int __stdcall tblx_SsOpenDocA(void* handle, const char* app, const char* path, const char* options);
int __stdcall tblx_SsOpenDocW(void* handle, const wchar_t* app, const wchar_t* path, const wchar_t* options);
// Returns nothing, so a caller learns of no failure here. The handle is a separate matter and has
// its own release call.
void __stdcall tblx_SsCloseDoc(void* handle);
int __stdcall tblx_SsSaveDocA(void* handle, const char* path, const char* format);
int __stdcall tblx_SsSaveDocW(void* handle, const wchar_t* path, const wchar_t* format);
// The text comes back as a const pointer, and no export in this header frees one. Callers must
// neither write through it nor release it.
const char* __stdcall tblx_SsGetCurAppA(void* handle);
const wchar_t* __stdcall tblx_SsGetCurAppW(void* handle);
int __stdcall tblx_SsGetSheetCount(void* handle);
const char* __stdcall tblx_SsGetCurSheetA(void* handle);
const wchar_t* __stdcall tblx_SsGetCurSheetW(void* handle);
int __stdcall tblx_SsSetCurSheetA(void* handle, const char* name);
int __stdcall tblx_SsSetCurSheetW(void* handle, const wchar_t* name);
int __stdcall tblx_SsInsertSheetA(void* handle, const char* name, int position);
int __stdcall tblx_SsInsertSheetW(void* handle, const wchar_t* name, int position);
int __stdcall tblx_SsRemoveSheetA(void* handle, const char* name);
int __stdcall tblx_SsRemoveSheetW(void* handle, const wchar_t* name);
int __stdcall tblx_SsRenameCurSheetA(void* handle, const char* name);
int __stdcall tblx_SsRenameCurSheetW(void* handle, const wchar_t* name);
int __stdcall tblx_SsGetCurSheetSize(void* handle, int* cx, int* cy);
int __stdcall tblx_SsFreezeCurSheet(void* handle, int x, int y);
// Name to number; tblx_SsGetEntryNameA goes the other way, from number to name. Both need the same
// kind for the pair to match.
int __stdcall tblx_SsGetEntryPosA(void* handle, int kind, const char* name);
int __stdcall tblx_SsGetEntryPosW(void* handle, int kind, const wchar_t* name);
const char* __stdcall tblx_SsGetEntryNameA(void* handle, int kind, int index);
const wchar_t* __stdcall tblx_SsGetEntryNameW(void* handle, int kind, int index);
int __stdcall tblx_SsSetEntryExtent(void* handle, int kind, int index, double extent);
// Four ints follow the handle, so arguments in the wrong order still compile. Check the sequence
// operation, kind, index, count at each call.
int __stdcall tblx_SsDoEntryOperation(void* handle, int operation, int kind, int index, int count);
int __stdcall tblx_SsGetCurCellXY(void* handle, int* x, int* y);
int __stdcall tblx_SsSetCurCellByXY(void* handle, int x, int y);
// The position is split: the letters are the return value and the number arrives through y.
// tblx_SsSetCurCellByAYA takes the same two parts back.
const char* __stdcall tblx_SsGetCurCellAYA(void* handle, int* y);
const wchar_t* __stdcall tblx_SsGetCurCellAYW(void* handle, int* y);
int __stdcall tblx_SsSetCurCellByAYA(void* handle, const char* letters, int y);
int __stdcall tblx_SsSetCurCellByAYW(void* handle, const wchar_t* letters, int y);
int __stdcall tblx_SsOpenCellArray(void* handle, int cx, int cy, int mode);
int __stdcall tblx_SsCloseCellArray(void* handle, int mode);
int __stdcall tblx_SsGetCurCellContentType(void* handle);
// The result is untyped, and the type passed in tells what it points to. Cast it according to that
// value only.
const void* __stdcall tblx_SsGetCurCellContentPtrA(void* handle, unsigned type);
const void* __stdcall tblx_SsGetCurCellContentPtrW(void* handle, unsigned type);
// The compiler cannot check that value points to data of the given type; a mismatch shows up only
// at run time.
int __stdcall tblx_SsSetCurCellContentA(void* handle, unsigned type, const void* value, int flags);
int __stdcall tblx_SsSetCurCellContentW(void* handle, unsigned type, const void* value, int flags);
// The format text is returned and its type comes through the pointer; in the setter both are
// inputs.
const char* __stdcall tblx_SsGetCurCellFormatA(void* handle, int* type, int flags);
const wchar_t* __stdcall tblx_SsGetCurCellFormatW(void* handle, int* type, int flags);
int __stdcall tblx_SsSetCurCellFormatA(void* handle, int type, const char* format, int flags);
int __stdcall tblx_SsSetCurCellFormatW(void* handle, int type, const wchar_t* format, int flags);
// The record is untyped although the call has A and W forms, so pass a record whose texts match
// the form called.
int __stdcall tblx_SsDoAreaOperationA(void* handle, int cx, int cy, unsigned operation, const void* record);
int __stdcall tblx_SsDoAreaOperationW(void* handle, int cx, int cy, unsigned operation, const void* record);
int __stdcall tblx_SsDoPageOperation(void* handle, unsigned operation, const void* argument);
// Needs a handle, so it cannot be asked about the application queries and export calls above,
// which take none.
const char* __stdcall tblx_SsGetLastErrorA(void* handle);
const wchar_t* __stdcall tblx_SsGetLastErrorW(void* handle);

}  // extern "C"
