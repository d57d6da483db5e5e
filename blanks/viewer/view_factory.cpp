// The hidden load-only frame and the document view that runs a job over the
// blank it reads.
#include "blanks/viewer/view_factory.h"

#include "ui/message_pumps.h"
#include "ui/window_base.h"

namespace {

class TLoadOnlyViewFrame : public TBlankEditorFrame {
public:
    TLoadOnlyViewFrame(const std::string& fileName, TViewFactory& factory, void* data)
        : TBlankEditorFrame(nullptr, nullptr)
    {
        // Unseen: never shown, and minimised should anything show it.
        Style = (Style & ~WS_VISIBLE) | WS_MINIMIZE;
        Editor = factory.BuildView(this, data, fileName);
    }
    TBlankDocView* View() { return static_cast<TBlankDocView*>(Editor); }
    const char* ClassName() override { return "LVTVIEWFRAMEHIDDEN"; }
};

}  // namespace

TBlankDocView::TBlankDocView(TWindowBase* frame, void* data, const std::string& fileName)
    : TViewingMachine(frame, 0, true, fileName, false), Data(data)
{
    QuietLoad = true;
    FillFromArchive = false;
}

bool TBlankDocView::ReadBlankTemplate(const std::vector<std::uint8_t>& bytes, bool headerAndText, bool silent)
{
    Loading = true;
    const bool read = TBlankEditor::ReadBlankTemplate(bytes, headerAndText, silent);
    Loading = false;
    if (read) {
        Busy = true;
        try {
            Process(Data);
        } catch (...) {
            Busy = false;
            throw;
        }
        Busy = false;
    }
    return read;
}

bool TBlankDocView::CanClose() { return !Busy && TViewingMachine::CanClose(); }

bool OpenViewFrame(const std::string& fileName, TViewFactory& factory, void* data)
{
    auto* frame = new TLoadOnlyViewFrame(fileName, factory, data);
    TWindowBase* made = frame;
    if (frame->View() == nullptr || !frame->CreateHandle()) {
        DisposeObject(made);
        return false;
    }
    // The compile-only view posted the frame its close; other messages
    // waiting on the way are served as the program's loop would. A frame
    // still there then is closed directly.
    const HWND handle = frame->HWnd;
    DrainMessages();
    if (IsWindow(handle))
        SendMessageA(handle, WM_CLOSE, 0, 0);
    if (IsWindow(handle) && WindowObjectFromHandle(handle) == made)
        DisposeObject(made);
    return true;
}
