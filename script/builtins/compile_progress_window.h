// The compile's progress window: the file being compiled, what the
// compiler does and two line counters, with a button that stops the
// compile. It keeps the main window disabled while it lives, and may stay
// open at the end until the user closes it. Without showing (batch and
// silent compiles) the same calls only keep the screen alive.
#pragma once

#include <cstdint>
#include <string>

#include "core/short_str.h"
#include "ui/dialog.h"

class TDisplayField;

constexpr std::uint16_t TextCompileStoppedByUser = 22101;
constexpr std::uint16_t TextCompileWindowTitle = 22109;
constexpr std::uint16_t TextCompileFileLabel = 22110;
constexpr std::uint16_t TextCompileActivityLabel = 22111;
constexpr std::uint16_t TextCompileFirstCounter = 22112;
constexpr std::uint16_t TextCompileSecondCounter = 22113;
constexpr std::uint16_t TextCompileStopButton = 22127;
constexpr std::uint16_t TextCompileCloseButton = 22128;

class TCompileProgressWindow : public TDialog {
public:
    TCompileProgressWindow(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                           std::uint8_t barKind);

    bool Shown = false;
    bool WaitAtEnd = false;
    bool Aborted = false;
    bool Closed = false;
    // File, activity, first and second counter, as shown.
    std::string Texts[4];
    TDisplayField* Fields[4] = {};
    TDialogButton* Button = nullptr;

    bool BuildControls() override;
    // The button (and Esc, and the close box): the first press stops the
    // compile; during the end wait it closes the window. The window never
    // closes by itself.
    bool CanCancel() override;
};

// Shown: a window on the screen with the main window disabled; nullptr when
// it cannot be made. Not shown: an object that only pumps messages.
TCompileProgressWindow* CreateCompileProgressWindow(bool shown, bool waitAtEnd);
// False when the compile is to stop (always for a nil window).
bool CompileProgressUpdate(TCompileProgressWindow* window, const ShortStr& file, const ShortStr& activity,
                           std::int32_t first, std::int32_t second);
// The end wait when asked for, then the window destroyed and the main
// window enabled again; the holder is cleared.
void CompileProgressFinish(TCompileProgressWindow*& window);
bool CompileProgressStopped(TCompileProgressWindow* window);

// Called once a shown window is on the screen (tests press its button).
extern void (*CompileProgressShownHook)(TCompileProgressWindow& window);

// Fills the compiler's progress services with this window.
void BindCompileProgressWindow();
