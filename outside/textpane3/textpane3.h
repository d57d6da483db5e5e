// textpane3: the outside text editor control. The program binds its 18
// entries by name (GetProcAddress on the loaded module); without the module
// text files open in the program's own editors. The types and record
// layouts below are the one statement of the interface. All entries are
// stdcall and exported undecorated; texts are UTF-16 and nul-terminated.
#pragma once

#include <windows.h>

#include <cstdint>

extern "C" {

#pragma pack(push, 1)

// A block of bytes: the control's settings ("tune settings").
struct TTextPaneBlock {
  const void* Data;
  uint32_t Size;
};
static_assert(sizeof(TTextPaneBlock) == 8);

// The colouring callback writes one code per character over the line it is
// given (codes below); state bit 0: the line starts inside a block comment.
typedef void(WINAPI* TextPaneColourProc)(void* context, wchar_t* line, uint32_t state);
struct TTextPaneColouring {
  TextPaneColourProc Callback;
  void* Context;
};
static_assert(sizeof(TTextPaneColouring) == 8);

// edCreateCtrl's record.
struct TTextPaneCreate {
  HWND Parent;
  const RECT* Rect;
  uint32_t Reserved;
  uint32_t Flags;                       // bit 0: read-only text
  const TTextPaneBlock* Tune;           // the settings blob, may be empty
  const TTextPaneColouring* Colouring;  // nil: no colouring
  uint32_t Version;                     // 2
  const uint32_t* Limits;               // undo depth, visible columns hint, line length limit
};
static_assert(sizeof(TTextPaneCreate) == 32);

// edPreparePrinting's record: the device context, four times the page
// rectangle, print all, selection only, three zero values.
struct TTextPanePrint {
  HDC Dc;
  RECT Page[4];
  uint32_t All;
  uint32_t SelectionOnly;
  uint32_t Reserved[3];
};
static_assert(sizeof(TTextPanePrint) == 88);

// edPrintPage's record: device context and page number (from 1).
struct TTextPanePage {
  HDC Dc;
  uint32_t Page;
};

#pragma pack(pop)

// Encoding codes: the Windows code page, the DOS code page and the Unicode
// forms (2 UTF-16 big-endian, 4 UTF-8, 5 UTF-16 little-endian; each written
// with its byte order mark). A file that starts with a byte order mark is
// read in its form whatever code was asked, and the code is set to it.
enum : int32_t {
  kTextPaneWindows = 1,
  kTextPaneUtf16Be = 2,
  kTextPaneDos = 3,
  kTextPaneUtf8 = 4,
  kTextPaneUtf16Le = 5,
};

// Command codes of edExecCommand and edCanExecCommand.
enum : int32_t {
  kTextPaneUndo = 1,
  kTextPaneRedo = 2,
  kTextPaneFind = 3,
  kTextPaneReplace = 4,
  kTextPaneCut = 5,
  kTextPaneCopy = 6,
  kTextPanePaste = 7,
  kTextPaneSelectAll = 8,
};

// edGetMode's mode numbers.
enum : int32_t { kTextPaneInsertMode = 1, kTextPaneHasSelection = 2 };

// Messages to the parent window: the caret moved or the text changed
// (wParam non-zero when changed; lParam column in the high word, line in
// the low word, 0-based, or -1); a search found nothing (wParam the owner
// of the message box, lParam the search text; answer 1: search again from
// the start).
inline constexpr UINT kTextPaneCaretNotice = 32990;
inline constexpr UINT kTextPaneNotFoundNotice = 32991;

typedef void*(WINAPI* EdCreateCtrlProc)(const TTextPaneCreate* record);
typedef void(WINAPI* EdDestroyCtrlProc)(void* handle);
typedef HWND(WINAPI* EdGetHWNDProc)(void* handle);
typedef BOOL(WINAPI* EdLoadFileProc)(void* handle, const wchar_t* file, int32_t* encoding);
typedef BOOL(WINAPI* EdSaveFileProc)(void* handle, const wchar_t* file, int32_t encoding);
// length: the text's length less one (the index of its last character).
typedef BOOL(WINAPI* EdLoadTextProc)(void* handle, const wchar_t* text, int32_t length);
typedef void(WINAPI* EdSetCaretPositionProc)(void* handle, int32_t line, int32_t column);
// which 1: the caret; position: column, line.
typedef BOOL(WINAPI* EdGetPositionProc)(void* handle, int32_t which, int32_t* position);
typedef int32_t(WINAPI* EdGetModeProc)(void* handle, int32_t mode);
typedef BOOL(WINAPI* EdExecCommandProc)(void* handle, int32_t command);
typedef BOOL(WINAPI* EdCanExecCommandProc)(void* handle, int32_t command);
typedef BOOL(WINAPI* EdInsertTextProc)(void* handle, const wchar_t* text);
typedef int32_t(WINAPI* EdGetLineCountProc)(void* handle);
// buffer nil: *length becomes the length in characters; else up to *length
// characters are copied (no terminating nul). selection 1: the selected
// text (lines joined by CR LF) instead of the line.
typedef BOOL(WINAPI* EdGetLineProc)(void* handle, int32_t line, int32_t* length, wchar_t* buffer,
                                    int32_t selection);
typedef void(WINAPI* EdReloadTuneSettingsProc)(void* handle, const TTextPaneBlock* tune);
typedef int32_t(WINAPI* EdPreparePrintingProc)(void* handle, const TTextPanePrint* record);
typedef BOOL(WINAPI* EdPrintingOverProc)(void* handle);
typedef BOOL(WINAPI* EdPrintPageProc)(void* handle, const TTextPanePage* page);

}  // extern "C"

#define TEXTPANE3_FILE_NAME "textpane3.dll"
#define TEXTPANE3_CLASS L"TextPane3"
