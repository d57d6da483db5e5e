// The services that open a blank editor for other parts of the program.
#include "blanks/editor/blank_editor_openers.h"

#include <cstring>

#include "blanks/editor/blank_editor_frame.h"
#include "ui/application_base.h"

TBlankEditorFrame* OpenBlankEditorWindow(const std::string& fileName)
{
    // A frame already open for the file is brought forward and returned, so callers post their
    // requests to it and no second window is made.
    if (TBlankEditorFrame* open = FindBlankEditorOf(fileName)) {
        if (TWindowBase* client = open->Parent; client != nullptr && client->HWnd != nullptr)
            SendMessageA(client->HWnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(open->HWnd), 0);
        return open;
    }
    // Without a main window or its client area there is no parent to build on, and the callers
    // take the nullptr as failure.
    TWindowBase* client = Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
    if (client == nullptr)
        return nullptr;
    // Two blanks are two windows of the same kind: no activation by kind.
    return dynamic_cast<TBlankEditorFrame*>(OpenWindowEx(new TBlankEditorFrame(client, fileName), true));
}

bool OpenBlankEditor(const std::string& fileName, const std::string& text, int value)
{
    TBlankEditorFrame* frame = OpenBlankEditorWindow(fileName);
    if (frame == nullptr || frame->HWnd == nullptr)
        return false;
    // The message may be handled after this call has returned, so the text travels as its own heap
    // copy, closing nul included; an empty text still makes a one-byte copy. Once posted, the copy
    // belongs to the receiving window.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    if (PostMessageA(frame->HWnd, kFindElementMessage, static_cast<WPARAM>(value), reinterpret_cast<LPARAM>(copy)))
        return true;
    // Nobody received the pointer, so it is freed here.
    delete[] copy;
    return false;
}

bool OpenBlankEditorPosition(const std::string& fileName, int column, int line)
{
    TBlankEditorFrame* frame = OpenBlankEditorWindow(fileName);
    return frame != nullptr && frame->HWnd != nullptr &&
           PostMessageA(frame->HWnd, kGoToPositionRequestMessage, static_cast<WPARAM>(column),
                        static_cast<LPARAM>(line)) != 0;
}

bool OpenBlankEditorAt(const std::string& fileName, const TTextPosition& position)
{
    TBlankEditorFrame* frame = OpenBlankEditorWindow(fileName);
    if (frame == nullptr || frame->HWnd == nullptr)
        return false;
    PostGoToPosition(frame->HWnd, &position);
    return true;
}
