// A real universal editor window under a top-level host for the editor
// tests: beeps counted through the beep seam, keys and mouse messages posted
// and pumped, cells read back from the screen.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blanks/editor/universal_editor.h"
#include "blanks/elements/element_factory.h"
#include "ui/dialog_utils.h"

inline std::unique_ptr<TBlankElement> Element(int x, int y, int w, int h)
{
    return std::make_unique<TBlankElement>(nullptr, x, y, w, h);
}

// Unicode text on the clipboard, as another program puts it there.
inline void PutUnicodeText(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

class UniversalEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UniversalEditorBeep = [this] { ++beeps; };
        host = std::make_unique<TWindow>(nullptr, "editor");
        host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        host->X = 10;
        host->Y = 10;
        host->W = 640;
        host->H = 400;
        ASSERT_TRUE(host->CreateHandle());
        editor = NewEditor();
        ASSERT_TRUE(editor->CreateHandle());
        SetFocus(editor->HWnd);
        UpdateWindow(editor->HWnd);
    }
    // An editor window in the host (not created yet), with the blank editor's elements when asked.
    TUniversalEditor* NewEditor(bool blankFactory = false, int y = 0)
    {
        auto* made = new TUniversalEditor(host.get(), blankFactory ? std::make_unique<TBlankEditorElementFactory>()
                                                                   : nullptr);
        made->X = 0;
        made->Y = y;
        made->W = 600;
        made->H = 340;
        return made;
    }
    void TearDown() override
    {
        host.reset();
        UniversalEditorBeep = nullptr;
    }
    void Lines(std::vector<std::string> texts)
    {
        editor->Document.Lines.clear();
        for (const auto& text : texts)
            editor->Document.Lines.emplace_back(text);
        editor->ElementsChanged();
        editor->UpdateScroller();
    }
    TBlankElement* Add(int x, int y, int w, int h, bool stop = false)
    {
        auto element = Element(x, y, w, h);
        element->EditorStop = stop;
        TBlankElement* raw = element.get();
        editor->InsertElement(std::move(element));
        return raw;
    }
    // Whether any pixel of the cell differs from the background.
    bool Inked(int column, int line)
    {
        RedrawWindow(editor->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const POINT at = editor->PixelsOfTextPos(column, line);
        HDC dc = GetDC(editor->HWnd);
        const COLORREF background = GetPixel(dc, at.x, at.y);
        bool ink = false;
        for (int y = at.y; y < at.y + editor->TextHeight; ++y)
            for (int x = at.x; x < at.x + editor->ColumnWidth; ++x)
                ink = ink || GetPixel(dc, x, y) != background;
        ReleaseDC(editor->HWnd, dc);
        return ink;
    }

    // Posts the key (and the character it types) with the modifiers held.
    void Key(unsigned key, bool shift = false, bool ctrl = false, char typed = 0)
    {
        BYTE state[256] = {};
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        PostMessageA(editor->HWnd, WM_KEYDOWN, key, 1);
        if (typed)
            PostMessageA(editor->HWnd, WM_CHAR, static_cast<BYTE>(typed), 1);
        else if (key == VK_BACK || key == VK_TAB || key == VK_RETURN)
            PostMessageA(editor->HWnd, WM_CHAR, key, 1);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        BYTE none[256] = {};
        SetKeyboardState(none);
    }
    // Posts mouse messages at pixels and pumps until they are handled (the
    // capture loop of a press pumps the rest itself).
    void Mouse(std::vector<std::pair<UINT, POINT>> steps)
    {
        for (auto [message, at] : steps)
            PostMessageA(editor->HWnd, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                         MAKELPARAM(static_cast<short>(at.x), static_cast<short>(at.y)));
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    POINT Cell(int column, int line)
    {
        const POINT at = editor->PixelsOfTextPos(column, line);
        return POINT{at.x + editor->ColumnWidth / 2, at.y + editor->TextHeight / 2};
    }
    POINT HandleCentre(int zone)
    {
        const RECT r = editor->Tracker->Zone[zone]->Rect;
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    std::string Text(int line) { return editor->Document.Lines[static_cast<std::size_t>(line - 1)].Text(); }

    int beeps = 0;
    std::unique_ptr<TWindow> host;
    TUniversalEditor* editor = nullptr;
};

