// The program's one message-box routine with its flag word, the stock boxes
// built on it and the beep helpers. Every box goes through BoxFunction, so a
// part (or a test) can point it at its own routine for a while.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/root_object.h"

// Box flag word.
enum : std::uint16_t {
    // bits 0-1: kind (icon and title text 12000 + kind)
    BoxWarning = 0,
    BoxError = 1,
    BoxInfo = 2,
    BoxQuestion = 3,
    // bits 4-6: buttons
    BoxOk = 0x00,
    BoxOkCancel = 0x10,
    BoxYesNo = 0x20,
    BoxYesNoCancel = 0x30,
    BoxRetryCancel = 0x40,
    BoxAbortRetryIgnore = 0x50,
    // take the title from the owner window's caption
    BoxOwnerTitle = 0x100,
    // the second button is the default
    BoxDefaultSecond = 0x200,
};

// Text ids of the box titles by kind, and of the stock question.
constexpr std::uint16_t BoxTitleTextBase = 12000;
constexpr std::uint16_t StockQuestionText = 12004;

using MessageBoxFunction = int(WINAPI*)(HWND parent, LPCSTR text, LPCSTR title, UINT style);
// MessageBoxA unless someone points it elsewhere.
extern MessageBoxFunction BoxFunction;

// What the boxes need of the window framework, which core cannot see: the
// framework fills these in when it starts; left empty, boxes have no parent
// and carry their kind's title.
struct BoxWindowServices {
    // The window handle of a window object (owners are window objects).
    HWND (*WindowHandleOf)(TRootObject* window) = nullptr;
    // True when the object is the application's main window object.
    bool (*IsMainWindowObject)(TRootObject* window) = nullptr;
    // The main window's handle, nullptr when there is none.
    HWND (*MainWindowHandle)() = nullptr;
    // The application's name; empty when there is no application object.
    std::string (*ApplicationName)() = nullptr;
};
extern BoxWindowServices BoxWindows;

// Shows a box; the Windows dialog result (1 OK, 2 Cancel, 3 Abort, 4 Retry,
// 5 Ignore, 6 Yes, 7 No). Characters with code 3 (an invisible separator of
// other parts) are removed from the text. owner: a window object or nullptr.
int ShowMessageBox(TRootObject* owner, std::string_view text, std::uint16_t flags);
inline int ShowMessageBoxShort(TRootObject* owner, std::string_view text, std::uint16_t flags)
{
    return ShowMessageBox(owner, text, flags);
}

void ShowErrorBox(TRootObject* owner, std::string_view text);
void ShowWarningBox(TRootObject* owner, std::string_view text);
void ShowInfoBox(TRootObject* owner, std::string_view text);
// Yes/No unless flags give other buttons; " ?" is appended when the text
// (without trailing blanks) does not end with "?". True for Yes.
bool AskYesNo(TRootObject* owner, std::string_view text, std::uint16_t flags = BoxWarning);
// AskYesNo with text 12004 as a question.
bool AskStockQuestion(TRootObject* owner);
// A warning with OK and Cancel; true for OK.
bool AskOkCancel(TRootObject* owner, std::string_view text);

// Plays the Windows message beep only when the user's beep setting is on;
// a set BeepFunction hears it instead (tests).
void SystemBeep(UINT sound);
extern void (*BeepFunction)(UINT sound);
inline void BeepDefault() { SystemBeep(0); }
inline void BeepSimple() { SystemBeep(0xFFFFFFFF); }
