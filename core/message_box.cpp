// ShowMessageBox and the stock boxes built on it.
#include "core/message_box.h"

#include <algorithm>

#include "core/res_text.h"

// Turns a flag word into the style, title and parent of a Windows message box and shows it through
// a replaceable function pointer. The stock boxes only choose flags, adjust the text or reduce the
// result to a bool; ShowMessageBox does the work. What it needs to know about windows comes from
// the BoxWindows callbacks, each tested for nullptr before its call. A valid owner supplies the
// parent; otherwise the main window does, and the focus is put back afterwards.
MessageBoxFunction BoxFunction = &MessageBoxA;
BoxWindowServices BoxWindows;

namespace {

// Code 3 separates parts of composite texts and must never show.
constexpr char InvisibleSeparator = '\x03';
// Owner captions used as titles are shortened to the text's length, but
// never below this.
constexpr size_t MinCaptionTitle = 20;

UINT IconOfKind(std::uint16_t kind)
{
    switch (kind) {
    case BoxWarning: return MB_ICONEXCLAMATION;
    case BoxError: return MB_ICONHAND;
    case BoxInfo: return MB_ICONASTERISK;
    default: return MB_ICONQUESTION;
    }
}

UINT ButtonsOf(std::uint16_t flags)
{
    // Bits 4 to 6 hold the buttons: 0x223 shifted right by 4 is 0x22, and masked with 7 gives 2,
    // Yes/No. Values without a case fall back to OK.
    switch ((flags >> 4) & 7) {
    case 1: return MB_OKCANCEL;
    case 2: return MB_YESNO;
    case 3: return MB_YESNOCANCEL;
    case 4: return MB_RETRYCANCEL;
    case 5: return MB_ABORTRETRYIGNORE;
    default: return MB_OK;
    }
}

std::string WindowCaption(HWND window)
{
    // Captions are cut at 255 characters; a failed read gives an empty string, and the caller then
    // keeps its title.
    char buffer[256] = {};
    const int n = GetWindowTextA(window, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

int ShowMessageBox(TRootObject* owner, std::string_view text, std::uint16_t flags)
{
    const std::uint16_t kind = flags & 3;
    UINT style = IconOfKind(kind) | ButtonsOf(flags);
    if (flags & BoxDefaultSecond)
        style |= MB_DEFBUTTON2;

    std::string body(text);
    // Done before the title is chosen, since the body's length sets how much of a caption is kept.
    body.erase(std::remove(body.begin(), body.end(), InvisibleSeparator), body.end());

    std::string title(LoadResString(static_cast<std::uint16_t>(BoxTitleTextBase + kind)).View());

    const bool ownerValid = IsValidPointer(owner);
    HWND parent = nullptr;
    HWND refocus = nullptr;
    if (ownerValid) {
        if (BoxWindows.WindowHandleOf)
            parent = BoxWindows.WindowHandleOf(owner);
        // A handle whose window is gone is dropped, and the box appears without a parent.
        if (parent != nullptr && !IsWindow(parent))
            parent = nullptr;
        if (parent != nullptr && (flags & BoxOwnerTitle)) {
            std::string caption = WindowCaption(parent);
            if (!caption.empty()) {
                // With a text of 12 characters a caption of 30 is cut to 20 plus "..."; with a
                // text of 50 it stays whole.
                const size_t keep = std::max(body.size(), MinCaptionTitle);
                if (caption.size() > keep) {
                    caption.resize(keep);
                    caption += "...";
                }
                title = caption;
            }
        }
    } else {
        if (BoxWindows.MainWindowHandle)
            parent = BoxWindows.MainWindowHandle();
        if (parent != nullptr) {
            // Remembered before the box takes the focus; the active window stands in when no
            // window of this thread has it.
            refocus = GetFocus();
            if (refocus == nullptr)
                refocus = GetActiveWindow();
        }
    }
    // The application name wins over the titles set above, even over a caption asked for with
    // BoxOwnerTitle.
    const bool ownerIsMain = ownerValid && BoxWindows.IsMainWindowObject && BoxWindows.IsMainWindowObject(owner);
    if ((!ownerValid || ownerIsMain) && BoxWindows.ApplicationName) {
        // Without an application object there is no name; the kind's title stays.
        std::string name = BoxWindows.ApplicationName();
        if (!name.empty())
            title = std::move(name);
    }

    const int result = BoxFunction(parent, body.c_str(), title.c_str(), style);
    // The window may have been destroyed while the box was open.
    if (refocus != nullptr && IsWindow(refocus))
        SetFocus(refocus);
    return result;
}

void ShowErrorBox(TRootObject* owner, std::string_view text) { ShowMessageBox(owner, text, BoxError | BoxOk); }

void ShowWarningBox(TRootObject* owner, std::string_view text) { ShowMessageBox(owner, text, BoxWarning | BoxOk); }

void ShowInfoBox(TRootObject* owner, std::string_view text) { ShowMessageBox(owner, text, BoxInfo | BoxOk); }

bool AskYesNo(TRootObject* owner, std::string_view text, std::uint16_t flags)
{
    std::string question(text);
    // Trailing blanks count only for the test: "Delete? " stays as it is, "Delete" becomes "Delete
    // ?", and an empty text becomes " ?".
    const size_t last = question.find_last_not_of(' ');
    if (last == std::string::npos || question[last] != '?')
        question += " ?";
    // The button bits are combined, not replaced: BoxOkCancel (0x10) with BoxYesNo (0x20) gives
    // 0x30, Yes/No/Cancel.
    return ShowMessageBox(owner, question, static_cast<std::uint16_t>(flags | BoxYesNo)) == IDYES;
}

bool AskStockQuestion(TRootObject* owner)
{
    return AskYesNo(owner, LoadResString(StockQuestionText).View(), BoxQuestion);
}

bool AskOkCancel(TRootObject* owner, std::string_view text)
{
    return ShowMessageBox(owner, text, BoxWarning | BoxOkCancel) == IDOK;
}

void (*BeepFunction)(UINT) = nullptr;

void SystemBeep(UINT sound)
{
    // The replacement gets the sound whatever the user's beep setting is.
    if (BeepFunction) {
        BeepFunction(sound);
        return;
    }
    // A failed query counts as beep off.
    BOOL beepOn = FALSE;
    if (SystemParametersInfoA(SPI_GETBEEP, 0, &beepOn, 0) && beepOn)
        MessageBeep(sound);
}
