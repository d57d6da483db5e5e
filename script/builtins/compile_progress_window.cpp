/*
 * Shows a running compile in a dialog and tells the compiler when the user wants to stop.
 * BindCompileProgressWindow hands over four callbacks that pass the window as a plain pointer:
 * Create comes first, Update and Stopped are used during the work, and Finish ends it. A press of
 * the button reaches CanCancel while Update pumps messages; it only sets Aborted, which the
 * compiler sees in the result of Update or Stopped. Destroying the window is left to Finish.
 */
#include "script/builtins/compile_progress_window.h"

#include <new>

#include "core/path_names.h"
#include "core/res_text.h"
#include "script/compiler/compile_progress.h"
#include "script/runtime/script_messages.h"
#include "ui/application_base.h"
#include "ui/grid_controls.h"
#include "ui/message_pumps.h"

void (*CompileProgressShownHook)(TCompileProgressWindow& window) = nullptr;

namespace {

constexpr int kWideField = 50, kCounterField = 23;
constexpr std::uint8_t kStopMessageSeverity = 3;

TWindowBase* MainWindowObjectOrNil() { return Application != nullptr ? Application->MainWindow : nullptr; }

std::string Cut(std::string text, std::size_t length)
{
    if (text.size() > length)
        text.resize(length);
    return text;
}

// The length covers the label too: in a counter field of 23, a label of 4 characters and the ": "
// leave 17 for the value.
std::string Labelled(std::uint16_t label, const std::string& value, std::size_t length)
{
    return Cut(LoadResString(label).Str() + ": " + value, length);
}

}  // namespace

TCompileProgressWindow::TCompileProgressWindow(TWindowBase* parent, const char* templateName, int width, int height,
                                               const char* title, std::uint8_t barKind)
    : TDialog(parent, templateName, width, height, title, barKind)
{
}

bool TCompileProgressWindow::BuildControls()
{
    TGroupFrame* frame = TGroupFrame::Create(this, "", 1, 1, kWideField + 6, 5);
    if (frame == nullptr || !AddControl(frame, nullptr))
        return false;
    const int places[4][3] = {{3, 2, kWideField}, {3, 3, kWideField}, {3, 4, kCounterField},
                              {6 + kCounterField, 4, kCounterField}};
    for (int i = 0; i < 4; ++i) {
        Fields[i] = TDisplayField::Create(this, "", places[i][0], places[i][1], places[i][2]);
        if (Fields[i] == nullptr || !AddControl(Fields[i], nullptr))
            return false;
    }
    RECT rect{0, 0, 96, ButtonHeight()};
    // With IDCANCEL as its command, the button goes the same way as Esc and ends in CanCancel.
    Button = new (std::nothrow) TDialogButton(this, rect, LoadResString(TextCompileStopButton).Str().c_str(),
                                              IDCANCEL, 0, IDCANCEL, 0);
    if (Button != nullptr && !AddButtonToBar(Button)) {
        DisposeObject(Button);
        return false;
    }
    return Button != nullptr;
}

bool TCompileProgressWindow::CanCancel()
{
    // Aborted also guards the message, so pressing again while the compile winds down does not
    // report the stop twice.
    if (Shown && !Aborted) {
        Aborted = true;
        ReportMessage(nullptr, LoadResString(TextCompileStoppedByUser), kStopMessageSeverity);
    }
    if (Shown)
        Closed = true;
    // Refusing keeps the window object alive for the compiler, which still holds a pointer to it;
    // Closed merely ends the wait in CompileProgressFinish.
    return false;
}

TCompileProgressWindow* CreateCompileProgressWindow(bool shown, bool waitAtEnd)
{
    // The silent object gets no handle and keeps Shown false, by which the other functions know
    // it. The wait at the end does not apply to it.
    if (!shown) {
        auto* silent = new (std::nothrow)
            TCompileProgressWindow(nullptr, kBuiltDialogTemplate, 1, 1, "", bkNone);
        return silent;
    }
    TWindowBase* main = MainWindowObjectOrNil();
    auto* window = TDialog::CreateBuilt<TCompileProgressWindow>(
        main, kWideField + 8, 6, LoadResString(TextCompileWindowTitle).Str().c_str(), bkBottom);
    if (window == nullptr)
        return nullptr;
    window->Shown = true;
    window->WaitAtEnd = waitAtEnd;
    if (!window->CreateHandle()) {
        DisposeObject(window);
        return nullptr;
    }
    ShowWindow(window->HWnd, SW_SHOW);
    SetActiveWindow(window->HWnd);
    // A window that did not come up on the screen is no window to stop by.
    if (!IsWindowVisible(window->HWnd)) {
        DisposeObject(window);
        return nullptr;
    }
    // The main window is disabled only after the last failure exit, so a window that could not be
    // made never leaves the program locked.
    if (main != nullptr && main->HWnd != nullptr)
        main->Disable();
    if (CompileProgressShownHook != nullptr)
        CompileProgressShownHook(*window);
    return window;
}

bool CompileProgressUpdate(TCompileProgressWindow* window, const ShortStr& file, const ShortStr& activity,
                           std::int32_t first, std::int32_t second)
{
    // Without a window the answer is to stop, so a failed creation ends the compile at its first
    // update.
    if (window == nullptr)
        return false;
    if (!window->Shown) {
        DrainMessagesBusy();
        return true;
    }
    // The second counter is never shown below the first: 120 and 80 are shown as 120 and 120.
    if (second < first)
        second = first;
    // An empty name or a counter of 0 means no news: the text from an earlier update stays in
    // Texts and is shown again.
    if (!file.Empty()) {
        ShortStr shown;
        RelativeToCurrentDir(file, shown);
        window->Texts[0] = Labelled(TextCompileFileLabel, shown.Str(), kWideField);
    }
    if (!activity.Empty())
        window->Texts[1] = Labelled(TextCompileActivityLabel, activity.Str(), kWideField);
    if (first > 0)
        window->Texts[2] = Labelled(TextCompileFirstCounter, std::to_string(first), kCounterField);
    if (second > 0)
        window->Texts[3] = Labelled(TextCompileSecondCounter, std::to_string(second), kCounterField);
    for (int i = 0; i < 4; ++i)
        if (window->Fields[i] != nullptr && window->Fields[i]->HWnd != nullptr)
            window->Fields[i]->SetText(window->Texts[i].c_str());
    // A press handled here sets Aborted before the next line reads it, so this same call already
    // answers that the compile is to stop.
    PumpOneMessage();
    return !window->Aborted;
}

void CompileProgressFinish(TCompileProgressWindow*& window)
{
    if (window == nullptr)
        return;
    if (window->Shown && window->WaitAtEnd && window->HWnd != nullptr) {
        // With Aborted set, a press during the wait closes the window without reporting a stop.
        // Closed must be reset, because a press during the compile has already set it and the wait
        // would end at once.
        window->Aborted = true;
        window->Closed = false;
        if (window->Button != nullptr && window->Button->HWnd != nullptr)
            SetWindowTextA(window->Button->HWnd, LoadResString(TextCompileCloseButton).Str().c_str());
        while (!window->Closed && IsWindow(window->HWnd)) {
            MSG peeked;
            // Nothing pending: wait for the next message instead of spinning.
            if (!PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE))
                WaitMessage();
            // The program is ending: the wait must not hold it.
            else if (peeked.message == WM_QUIT)
                break;
            PumpOneMessage();
        }
    }
    // A silent object never disabled the main window, so there is nothing to enable again.
    if (!window->Shown) {
        DisposeObject(window);
        return;
    }
    // The main window is enabled before the dialog is destroyed; otherwise Windows could not
    // activate it and might bring another program to the front.
    if (TWindowBase* main = MainWindowObjectOrNil(); main != nullptr && main->HWnd != nullptr)
        main->Enable();
    if (Application != nullptr)
        Application->SetKeyboardHandler(nullptr);
    DisposeObject(window);
    DrainMessages();
}

bool CompileProgressStopped(TCompileProgressWindow* window) { return window == nullptr || window->Aborted; }

void BindCompileProgressWindow()
{
    // Bit 0 asks for a visible window, bit 1 for the wait at the end: 3 gives both, while 2 alone
    // gives a silent object that does not wait.
    CompileProgressServices.Create = [](std::uint32_t displayFlags) -> void* {
        return CreateCompileProgressWindow((displayFlags & 1) != 0, (displayFlags & 2) != 0);
    };
    CompileProgressServices.Update = [](void* window, const ShortStr& file, const ShortStr& activity,
                                        std::int32_t first, std::int32_t second) {
        return CompileProgressUpdate(static_cast<TCompileProgressWindow*>(window), file, activity, first, second);
    };
    CompileProgressServices.Stopped = [](void* window) {
        return CompileProgressStopped(static_cast<TCompileProgressWindow*>(window));
    };
    CompileProgressServices.Finish = [](void* window) {
        auto* progress = static_cast<TCompileProgressWindow*>(window);
        // This clears only the local copy, so the compiler must not use its own pointer after
        // Finish.
        CompileProgressFinish(progress);
    };
}
