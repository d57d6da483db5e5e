// TBlankEditorFrame: the document window of the blank editor. It loads the
// blank before its window exists (a blank that cannot be read opens no
// window), shows the blank file's path in the last status pane and answers
// the blank editor's frame messages. The viewer's frame derives from it.
#pragma once

#include <string>

#include "blanks/editor/blank_editor.h"
#include "blanks/editor/uni_editor_frame.h"

// Frame messages (WM_USER + 1009 is the file-open query of the base frame).
inline constexpr UINT kFindElementMessage = WM_USER + 1019;        // wParam value, lParam new[]-made text
inline constexpr UINT kGoToPositionRequestMessage = WM_USER + 1021;  // wParam column, lParam line
inline constexpr UINT kForwardToFormulaeMessage = kForwardGoToMessage;  // wParam value, lParam packed position
// Window kind of the file-open query that asks for blank editors.
inline constexpr WPARAM kBlankEditorQueryKind = 2;

class TBlankEditorFrame : public TUniEditorFrame {
public:
    TBlankEditorFrame(TWindowBase* parent, const std::string& fileName, bool importMode = false);

    bool ImportMode = false;
    TBlankEditor* BlankEditor() { return static_cast<TBlankEditor*>(Editor); }

    const char* ClassName() override { return "LVTBLANKEDITOREX"; }
    void FillClassInfo(WNDCLASSEXA& info) override;
    // Loads the blank first: a load that fails cancels the window.
    bool CreateHandle() override;
    bool Dispatch(TMessage& msg) override;
    std::vector<TStatusPane> StatusPanes() override;
    LRESULT AnswerFileOpenQuery(WPARAM kind, const char* fileName) override;
    LRESULT FindElementRequest(WPARAM value, char* text);
    LRESULT GoToPositionRequest(int column, int line);

protected:
    // For the viewer's frame, which makes its own editor (Editor stays nil).
    TBlankEditorFrame(TWindowBase* parent, std::nullptr_t);
};

// The open blank editor frame of the file; nullptr when none.
TBlankEditorFrame* FindBlankEditorOf(const std::string& fileName);
