// TUniEditorFrame: the document window that holds a universal editor above
// its status line. It gives the focus and the commands to the editor,
// answers whether a file is open in it, passes go-to requests on and lays
// out its two children. The blank editor's, the viewer's, the formulae and
// the text editors' frames derive from it.
#pragma once

#include <string>
#include <vector>

#include "blanks/editor/universal_editor.h"
#include "ui/doc_window.h"
#include "ui/status_bar.h"

inline constexpr UINT kFileOpenQueryMessage = WM_USER + 1009;  // wParam kind, lParam file name
inline constexpr UINT kFocusEditorMessage = WM_USER + 1016;
inline constexpr UINT kForwardGoToMessage = WM_USER + 1027;   // passed on as kGoToPositionMessage
inline constexpr LRESULT kFileIsOpenHere = 666;
inline constexpr int kFrameMinWidth = 400, kFrameMinHeight = 200;

class TUniEditorFrame : public TDocWindow {
public:
    // fileName: the document the editor shows (descendants pass theirs).
    TUniEditorFrame(TWindowBase* parent, const std::string& fileName = {});
    // Without an editor: a descendant makes its own and sets Editor (a
    // virtual CreateEditor would not reach it from this constructor).
    struct TNoEditor {};
    TUniEditorFrame(TWindowBase* parent, TNoEditor);

    TUniversalEditor* Editor = nullptr;  // a child window object
    HWND StatusBar = nullptr;

    bool Dispatch(TMessage& msg) override;
    void FillClassInfo(WNDCLASSEXA& info) override;
    void AfterCreate() override;
    void OnSize(TMessage& msg) override;
    bool CommandEnabled(uint16_t command) override;
    int16_t HelpId() override { return Editor ? static_cast<int16_t>(Editor->HelpContext) : 0; }

    virtual TUniversalEditor* CreateEditor(const std::string& fileName);
    // The status line: caret or element, state, insert mode, shape, partly
    // covered, Num Lock, Caps Lock and a last filler.
    virtual std::vector<TStatusPane> StatusPanes();
    // 666 when the file is the one shown here (kind 1); 0 otherwise.
    virtual LRESULT AnswerFileOpenQuery(WPARAM kind, const char* fileName);
    std::string DocumentFileName() { return Editor ? Editor->DocumentPath() : std::string(); }
    void Layout(int width, int height);

protected:
    // For descendants that make an editor of their own kind (Editor stays nil).
    TUniEditorFrame(TWindowBase* parent, std::nullptr_t);
};
