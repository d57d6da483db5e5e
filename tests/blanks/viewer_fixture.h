// A spy viewing machine under a top-level frame for the tests of what lies
// on a filled blank (cells, buttons, check boxes): it records the messages
// its children send, the events they fire and the keys they offer; keys are
// posted to the focused window as the user types them, message boxes are
// recorded and answered, and cells are read and set.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "blanks/editor/universal_editor.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewer_host.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/number_display.h"

class SpyViewer : public TUniversalEditor, public TViewerHost {
public:
    explicit SpyViewer(TWindowBase* parent) : TUniversalEditor(parent) {}

    struct Sent {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct Fired {
        std::string Event, Name, Text;
    };
    std::vector<Sent> Messages;
    std::vector<Fired> Events;
    std::vector<Fired> Keys;  // the key code as the event, with name and text
    int FocusChanges = 0, ArchiveOpened = 0;
    bool TakeKeys = false;

    TUniversalEditor& HostEditor() override { return *this; }
    HFONT CellFont(bool) override { return EditorFont; }
    LOGFONTA CellLogFont(bool) override { return Font; }
    void CellFocusChanged(bool) override { ++FocusChanges; }
    void OpenArchive() override { ++ArchiveOpened; }
    bool FireEvent(const std::string& event, const std::string& name, const std::string& text) override
    {
        Events.push_back({event, name, text});
        return true;
    }
    bool KeyEvent(unsigned key, const std::string& name, const std::string& text) override
    {
        Keys.push_back({std::to_string(key), name, text});
        return TakeKeys;
    }

    bool Dispatch(TMessage& msg) override
    {
        const UINT m = msg.Message;
        if (m == kMsgCellForward) {
            msg.Result = 666;  // the answer by which a viewing machine is recognised
            return true;
        }
        if ((m >= 2025 && m <= 2044) || m == WM_KEYDOWN) {
            Messages.push_back({m, msg.WParam, msg.LParam});
            return true;
        }
        return TUniversalEditor::Dispatch(msg);
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const Sent& s : Messages)
            n += s.message == message ? 1 : 0;
        return n;
    }
    const Sent* Last(UINT message) const
    {
        for (auto it = Messages.rbegin(); it != Messages.rend(); ++it)
            if (it->message == message)
                return &*it;
        return nullptr;
    }
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDatePicture("dd.mm.yyyy");
        UniversalEditorBeep = [this] { ++beeps; };
        savedOptions = NumberDisplayOptions();
        NumberDisplayOptions() &= ~NumberZeroAsDash;
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
        BoxTexts().clear();
        frame = std::make_unique<TWindow>(nullptr, "viewer");
        frame->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        frame->X = 10;
        frame->Y = 10;
        frame->W = 640;
        frame->H = 400;
        ASSERT_TRUE(frame->CreateHandle());
        viewer = new SpyViewer(frame.get());
        viewer->X = 0;
        viewer->Y = 0;
        viewer->W = 620;
        viewer->H = 360;
        ASSERT_TRUE(viewer->CreateHandle());
        SetForegroundWindow(frame->HWnd);
    }
    void TearDown() override
    {
        SetFocus(nullptr);
        DropElements();
        frame.reset();
        UniversalEditorBeep = nullptr;
        NumberDisplayOptions() = savedOptions;
        BoxFunction = savedBox;
    }
    // The elements go before their windows' parent.
    virtual void DropElements() {}

    static std::vector<std::string>& BoxTexts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
    {
        BoxTexts().push_back(text ? text : "");
        return IDOK;
    }
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Posts a key (and the character it types) to the focused window.
    static void Key(unsigned key, char typed = 0, bool shift = false, bool ctrl = false)
    {
        BYTE state[256] = {};
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        const HWND target = GetFocus();
        PostMessageA(target, WM_KEYDOWN, key, 1);
        if (typed)
            PostMessageA(target, WM_CHAR, static_cast<BYTE>(typed), 1);
        else if (key == VK_BACK || key == VK_TAB || key == VK_RETURN)
            PostMessageA(target, WM_CHAR, key, 1);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        BYTE none[256] = {};
        SetKeyboardState(none);
    }

    // A cell's first line, a text put in as WM_SETTEXT does (committed), a
    // field's number.
    static std::string Text(TFieldElementView* field) { return field->CellEditor->FirstLine(); }
    static void SetText(TFieldElementView* field, const char* text)
    {
        SendMessageA(field->CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
    }
    static long double Number(TFieldElementView* field)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        field->Value->GetValue(value, type);
        return value.Number();
    }

    int beeps = 0;
    std::uint32_t savedOptions = 0;
    MessageBoxFunction savedBox = nullptr;
    std::unique_ptr<TWindow> frame;
    SpyViewer* viewer = nullptr;
};
