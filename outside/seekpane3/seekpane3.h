// seekpane3: the find-in-files and output-pane control. The program binds
// its 14 entries by name (GetProcAddress on the loaded module); without the
// module the find tools do nothing. The types and record layouts below are
// the one statement of the interface. All entries are stdcall and exported
// undecorated; texts are UTF-16.
#pragma once

#include <windows.h>

#include <cstdint>

extern "C" {

// ---- records (packed: the program writes them field by field) ----
#pragma pack(push, 1)

// Event 2: one file category the user can search.
struct TSeekCategory {
  const wchar_t* Caption;
  const wchar_t* Mask;      // "*.lvl"; nil: every file
  const wchar_t* Folders;   // ";"-separated; nil: the environment's start folder
  const wchar_t* Key;       // the program's name of the category
  int32_t CodePage;         // 1 Windows, 2 DOS, -1 told by each file
  const void* Provider;     // TSeekProvider or nil: files are read as text
  uint32_t Flags;           // bit 0 its own folders (else the start folder); bit 16 subfolders too
};
static_assert(sizeof(TSeekCategory) == 28);

// Event 9: the all-texts category (every file under the folders).
struct TSeekAllTexts {
  uint32_t Flags;
  const wchar_t* Caption;
  const wchar_t* Key;
  const wchar_t* Folders;
};
static_assert(sizeof(TSeekAllTexts) == 16);

// Events 3 and 4: the control's settings as an opaque block.
struct TSeekBlock {
  void* Data;
  uint32_t Size;
};
// Event 4's result: the answer and the size the block needs.
struct TSeekSaveResult {
  uint32_t Result;
  uint32_t Needed;
};

// ffcCreateOutput: a pane.
struct TSeekPaneRecord {
  HWND Parent;
  const RECT* Rect;
  const wchar_t* Caption;
  uint32_t Reserved;
  void* Env;                // the environment whose results the pane shows, or nil
};
static_assert(sizeof(TSeekPaneRecord) == 20);

// ffcOutputText: one line of a pane.
struct TSeekText {
  const wchar_t* Text;
  uint32_t Attribute;       // 0 plain, 1 note, 2 question, 3 error
  uint32_t Zero1;
  uint32_t Zero2;
  uint8_t One;
};
static_assert(sizeof(TSeekText) == 17);

// ffcGoSilentFind: a find without the dialog.
struct TSeekSilentRequest {
  const wchar_t* Pattern;   // "*" and "?" match any run and any character
  const wchar_t* Key;       // the category searched
  uint32_t Zero1;
  uint32_t Zero2;
  uint32_t Options;         // kSeekOption* bits
  uint32_t Show;            // 1: show the results pane
};
static_assert(sizeof(TSeekSilentRequest) == 24);

// The open callback's record: the file and the place of a picked line.
struct TSeekFoundPlace {
  const wchar_t* File;
  const wchar_t* Place;     // nil when the line names no place
};

// A provider's table: how the control reads files it cannot read as text
// (word 0 is -1). Called on the thread that made the environment.
struct TSeekOpenRequest {
  const wchar_t* File;
  uint32_t Unused;
  const wchar_t* Key;
  uint32_t Flags;
};
typedef void*(WINAPI* SeekProviderOpenProc)(const TSeekOpenRequest* request);
typedef void(WINAPI* SeekProviderCloseProc)(void* context);
typedef BOOL(WINAPI* SeekProviderAtEndProc)(void* context, int question);
typedef int(WINAPI* SeekProviderPlaceProc)(void* context, wchar_t* buffer, int size);
typedef int(WINAPI* SeekProviderTextAProc)(void* context, int step, char* buffer, int size);
typedef int(WINAPI* SeekProviderTextWProc)(void* context, int step, wchar_t* buffer, int size);
struct TSeekProvider {
  int32_t Marker;
  SeekProviderOpenProc Open;
  SeekProviderCloseProc Close;
  SeekProviderAtEndProc AtEnd;
  SeekProviderPlaceProc Place;
  SeekProviderTextAProc TextA;
  SeekProviderTextWProc TextW;
};
static_assert(sizeof(TSeekProvider) == 28);

#pragma pack(pop)

// Environment properties (ffcSetEnvProp value: an address unless said).
enum : int {
  kSeekEnvParent = 1,       // address of the parent window's handle
  kSeekEnvResultsPane = 2,  // address of the results pane's handle
  kSeekEnvText = 3,         // address of the text to search for
  kSeekEnvFolder = 4,       // address of the start folder
  kSeekEnvBusy = 5,         // read: non-zero while a find runs
  kSeekEnvHelp = 6,         // the help callback itself (SeekHelpProc)
  kSeekEnvAllFolder = 9,    // address of the all-texts folder
};
// Environment events.
enum : int {
  kSeekClearCategories = 1,
  kSeekAddCategory = 2,
  kSeekLoadSettings = 3,
  kSeekSaveSettings = 4,
  kSeekPrepareClose = 5,
  kSeekAddAllTexts = 9,
};
// Pane properties.
enum : int {
  kSeekPaneOpenCallback = 1,  // address of a cell holding a SeekOpenProc
  kSeekPaneWindow = 3,        // read: the pane's window
};
// Options of a silent find.
enum : uint32_t {
  kSeekOptionIgnoreCase = 0x02,
  kSeekOptionWildcards = 0x04,
  kSeekOptionSubfolders = 0x08,
  kSeekOptionClearPane = 0x10,
  kSeekOptionShowPane = 0x20,
};

typedef void(WINAPI* SeekHelpProc)(int topic);  // 1 find, 2 progress, 3 results
typedef int(WINAPI* SeekOpenProc)(void* unused, const TSeekFoundPlace* place);

typedef void*(WINAPI* FfcCreateEnvProc)();
typedef void(WINAPI* FfcDestroyEnvProc)(void* env);
typedef BOOL(WINAPI* FfcSetEnvPropProc)(void* env, int property, const void* value);
typedef BOOL(WINAPI* FfcGetEnvPropProc)(void* env, int property, void* result);
typedef BOOL(WINAPI* FfcEnvEventProc)(void* env, int event, const void* data, void* result);
typedef void*(WINAPI* FfcCreateOutputProc)(const TSeekPaneRecord* record);
typedef void*(WINAPI* FfcCreateChildOutputProc)(HWND parent, const TSeekPaneRecord* record);
typedef void(WINAPI* FfcDestroyOutputProc)(void* pane);
typedef BOOL(WINAPI* FfcSetOutPropProc)(void* pane, int property, const void* value);
typedef BOOL(WINAPI* FfcGetOutPropProc)(void* pane, int property, void* result);
typedef BOOL(WINAPI* FfcRegOutputAttrProc)(void* pane, int attribute, COLORREF colour);
typedef BOOL(WINAPI* FfcOutputTextProc)(void* pane, const TSeekText* text);
typedef BOOL(WINAPI* FfcGoFindProc)(void* env);
typedef BOOL(WINAPI* FfcGoSilentFindProc)(void* env, const TSeekSilentRequest* request);

}  // extern "C"

// The module's file name, by which the program finds it.
#define SEEKPANE3_FILE_NAME "seekpane3.dll"
// The window class of a pane (its list is its one child, a list box whose
// item data is each line's attribute) and the caption of the find dialog;
// tests find the windows by them.
#define SEEKPANE3_PANE_CLASS L"SeekPane3Output"
#define SEEKPANE3_FIND_DIALOG_TITLE L"Поиск в файлах"
