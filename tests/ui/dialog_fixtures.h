// Helpers for the tests of controls and dialogs: a validator that accepts
// numbers 1 to 100, a built dialog that runs a list of test steps from
// inside its own modal loop, and a message-box seam that answers boxes and
// writes down their texts.
#pragma once

#include <windows.h>

#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "tests/core/cp1251.h"
#include "ui/dialog.h"
#include "ui/validator.h"

// Digits only, value 1 to 100 when complete; Error counts its calls.
class NumberValidator : public TValidator {
 public:
  explicit NumberValidator(int* errors = nullptr) : Errors(errors) {}
  int* Errors;
  void Error() override {
    if (Errors) ++*Errors;
  }
  bool IsValidInput(ShortStr& text, bool) override {
    for (char c : text.View())
      if (c < '0' || c > '9') return false;
    return text.Length() <= 3;
  }
  bool IsValid(const ShortStr& text) override {
    if (text.Empty()) return false;
    int value = 0;
    for (char c : text.View()) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 100;
  }
};

// Answers every message box with one result and keeps the texts.
class BoxAnswers {
 public:
  explicit BoxAnswers(int answer) {
    Answer = answer;
    Texts.clear();
    saved_ = BoxFunction;
    BoxFunction = &Record;
  }
  ~BoxAnswers() { BoxFunction = saved_; }
  static inline int Answer = IDOK;
  static inline std::vector<std::string> Texts;

 private:
  static int WINAPI Record(HWND, LPCSTR text, LPCSTR, UINT) {
    Texts.push_back(text ? text : "");
    return Answer;
  }
  MessageBoxFunction saved_;
};

// Below the renumbered ranges (0x8000 and up), which dialogs dispatch too.
inline constexpr UINT kMsgNextStep = WM_USER + 700;

// A built dialog that, once shown, runs its steps one by one: each step may
// post keys and messages, which are handled before the next step begins.
class ScriptedDialog : public TDialog {
 public:
  using TDialog::TDialog;
  using Step = std::function<void(ScriptedDialog&)>;
  std::vector<Step> Steps;
  std::function<bool(ScriptedDialog&)> Builder;
  size_t NextStep = 0;

  bool BuildControls() override { return Builder ? Builder(*this) : true; }
  void SetupControls() override {
    if (!Steps.empty()) PostMessageA(HWnd, kMsgNextStep, 0, 0);
  }
  bool Dispatch(TMessage& msg) override {
    if (msg.Message == kMsgNextStep) {
      if (NextStep < Steps.size()) {
        Steps[NextStep++](*this);
        if (HWnd && NextStep < Steps.size()) PostMessageA(HWnd, kMsgNextStep, 0, 0);
      }
      return true;
    }
    return TDialog::Dispatch(msg);
  }
};

// Keys as the user types them: posted to the focused window.
inline void PostKey(UINT key) {
  HWND focus = GetFocus();
  PostMessageA(focus, WM_KEYDOWN, key, 1);
  PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
}
inline void TypeChars(HWND target, const char* text) {
  for (const char* p = text; *p; ++p) SendMessageA(target, WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 1);
}
inline std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// ---- the demo dialog: one control of every kind, built on the grid ----------

#pragma pack(push, 1)
struct DemoRecord {
  char Name[31];
  char Amount[4];
  char Code[16];
  char Memo[81];
  uint16_t Counted;
  uint16_t Income;
  uint16_t Expense;
  int32_t Share[3];  // min, max, position
};
#pragma pack(pop)
static_assert(sizeof(DemoRecord) == 31 + 4 + 16 + 81 + 6 + 12);

struct DemoControls {
  TEditControl* Name = nullptr;
  TEditControl* Amount = nullptr;
  TEditControl* Code = nullptr;
  TEditControl* Memo = nullptr;
  TCheckBoxControl* Counted = nullptr;
  TGroupBoxControl* Kind = nullptr;
  TRadioButtonControl* Income = nullptr;
  TRadioButtonControl* Expense = nullptr;
  TScrollBarControl* Share = nullptr;
  TStaticControl* Note = nullptr;
};

// Controls at column 16, their captions beside them from column 1.
inline bool BuildDemoDialog(TDialog& d, DemoControls& c, int* errors) {
  RECT r{};
  auto place = [&](int column, int line, int width, int height) { d.GridRect(column, line, width, height, false, r); };
  auto beside = [&](TWindow* control, const char* caption) {
    control->EnableTransfer();
    return d.AddControlEx(control, Cp1251(caption).c_str(), true, 15, true);
  };
  place(16, 1, 26, 1);
  c.Name = new TEditControl(&d, kAutoControlId, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 31, false);
  beside(c.Name, "~Наименование:");
  place(16, 2, 8, 1);
  c.Amount = new TEditControl(&d, kAutoControlId, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 4, false);
  c.Amount->SetValidator(new NumberValidator(errors));
  beside(c.Amount, "~Количество:");
  place(16, 3, 14, 1);
  c.Code = new TEditControl(&d, kAutoControlId, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 16, false);
  c.Code->Style |= ES_READONLY;
  beside(c.Code, "Код счёта:");
  place(16, 4, 26, 2);
  c.Memo = new TEditControl(&d, kAutoControlId, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 81, true);
  beside(c.Memo, "~Примечание:");
  place(16, 6, 26, 1);
  c.Counted = new TCheckBoxControl(&d, kAutoControlId, Cp1251("&Учитывать в отчёте").c_str(), r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, nullptr);
  c.Counted->EnableTransfer();
  d.AddControl(c.Counted, nullptr);
  place(1, 7, 41, 2);
  c.Kind = new TGroupBoxControl(&d, kAutoControlId, Cp1251("Вид операции").c_str(), r.left, r.top,
                                r.right - r.left, r.bottom - r.top + d.CharHeight / 2);
  d.AddControl(c.Kind, nullptr);
  place(3, 8, 16, 1);
  c.Income = new TRadioButtonControl(&d, kAutoControlId, Cp1251("При&ход").c_str(), r.left, r.top - d.CharHeight / 4,
                                     r.right - r.left, r.bottom - r.top, c.Kind);
  c.Income->Style |= WS_TABSTOP;
  c.Income->EnableTransfer();
  d.AddControl(c.Income, nullptr);
  place(22, 8, 16, 1);
  c.Expense = new TRadioButtonControl(&d, kAutoControlId, Cp1251("&Расход").c_str(), r.left, r.top - d.CharHeight / 4,
                                      r.right - r.left, r.bottom - r.top, c.Kind);
  c.Expense->EnableTransfer();
  d.AddControl(c.Expense, nullptr);
  place(16, 10, 26, 1);
  c.Share = new TScrollBarControl(&d, kAutoControlId, r.left, r.top + 2, r.right - r.left, 0, true);
  beside(c.Share, "Доля, %:");
  place(1, 11, 41, 1);
  c.Note = new TStaticControl(&d, kAutoControlId, Cp1251("Поля со знаком ~ обязательны.").c_str(), r.left, r.top,
                              r.right - r.left, r.bottom - r.top, 0);
  c.Note->Style |= SS_NOPREFIX;
  d.AddControl(c.Note, nullptr);
  return d.AddStandardButtons(sbOk | sbCancel | sbHelp);
}
