// Answering a modal dialog from inside its own modal loop: a hook on this
// thread waits for the next dialog to be activated, runs a step on the
// dialog object and then ends it with an answer. Answers nest: a step may
// set up the answer of a dialog that it opens itself.
#pragma once

#include <windows.h>
#include <dlgs.h>

#include <functional>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "ui/dialog.h"

// Answers the next dialog activated on this thread: the step runs on the
// dialog object, then the dialog is ended with the answer (and cancelled
// should the answer not end it, so that a refused OK cannot hang a test).
class DialogAnswer {
public:
    using Step = std::function<void(TDialog&)>;

    DialogAnswer(int answer, Step step) : answer_(answer), step_(std::move(step))
    {
        current_ = this;
        hook_ = SetWindowsHookExA(WH_CBT, &DialogAnswer::Hook, nullptr, GetCurrentThreadId());
    }
    ~DialogAnswer()
    {
        if (hook_ != nullptr)
            UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }

    bool Seen = false;
    std::string Title;
    int HelpContext = 0;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        DialogAnswer* self = current_;
        if (code == HCBT_ACTIVATE && self != nullptr) {
            auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(reinterpret_cast<HWND>(wParam)));
            if (dialog != nullptr) {
                current_ = nullptr;
                UnhookWindowsHookEx(self->hook_);
                self->hook_ = nullptr;
                self->Seen = true;
                char title[256] = {};
                GetWindowTextA(dialog->HWnd, title, sizeof title);
                self->Title = title;
                self->HelpContext = dialog->HelpContext;
                if (self->step_)
                    self->step_(*dialog);
                // The button is clicked as the user does it (the focus
                // moves to it, so Enter-moves-focus does not apply).
                TDialogButton* button = dialog->BarButtonWithCommand(std::uint16_t(self->answer_));
                if (button != nullptr && button->HWnd != nullptr)
                    PostMessageA(button->HWnd, BM_CLICK, 0, 0);
                else
                    PostMessageA(dialog->HWnd, WM_COMMAND, WPARAM(self->answer_), 0);
                PostMessageA(dialog->HWnd, WM_COMMAND, IDCANCEL, 0);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline DialogAnswer* current_ = nullptr;
    HHOOK hook_ = nullptr;
    int answer_;
    Step step_;
};


// Message boxes answered through the box seam, their texts kept: the
// answers given in turn, then OK.
class BoxAnswer {
public:
    explicit BoxAnswer(std::vector<int> answers = {}) : saved_(BoxFunction)
    {
        Texts().clear();
        Answers() = std::move(answers);
        BoxFunction = &Answer;
    }
    ~BoxAnswer() { BoxFunction = saved_; }
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static std::vector<int>& Answers()
    {
        static std::vector<int> answers;
        return answers;
    }
    static int WINAPI Answer(HWND, LPCSTR text, LPCSTR, UINT)
    {
        Texts().emplace_back(text ? text : "");
        if (Answers().empty())
            return IDOK;
        const int answer = Answers().front();
        Answers().erase(Answers().begin());
        return answer;
    }
    MessageBoxFunction saved_;
};

// The system find (or replace) dialog filled in as the user does it, then
// one of its buttons pressed: IDOK finds the next, psh1 replaces, psh2
// replaces all. The owner gets the dialog's message before this returns.
inline void AnswerFindDialog(HWND dialog, const std::string& text, bool wholeWord, bool matchCase, bool down,
                             int button, const std::string& replacement = {})
{
    SetDlgItemTextA(dialog, edt1, text.c_str());
    if (GetDlgItem(dialog, edt2))
        SetDlgItemTextA(dialog, edt2, replacement.c_str());
    CheckDlgButton(dialog, chx1, wholeWord ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, chx2, matchCase ? BST_CHECKED : BST_UNCHECKED);
    if (GetDlgItem(dialog, rad1)) {
        CheckDlgButton(dialog, rad1, down ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(dialog, rad2, down ? BST_CHECKED : BST_UNCHECKED);
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}
