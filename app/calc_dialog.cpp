// The built-in calculator dialog.
#include "app/calc_dialog.h"

#include <algorithm>
#include <cstring>

#include "accounting/typed_value.h"
#include "app/calc_evaluation.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"

long double CalcMemory = 0;
std::vector<std::string> CalcHistory;
std::function<void(TCalcDialog&)> CalcDialogShownHook;

namespace {

constexpr uint16_t kTextTitle = 14606, kTextCancel = 14608, kTextInsert = 14609;
constexpr int kTextMax = 255;
constexpr const char* kClearedText = "0.";

struct TKey {
  uint16_t Command;
  const char* Caption;
  int Column, Line;
};
// Places are grid columns and lines. For commands 10001 to 10022 the caption is also the text
// typed into the expression, so changing such a caption changes what the key enters.
constexpr TKey kKeypad[] = {
    {10007, "7", 2, 4},   {10008, "8", 8, 4},   {10009, "9", 14, 4},  {10004, "4", 2, 5},   {10005, "5", 8, 5},
    {10006, "6", 14, 5},  {10001, "1", 2, 6},   {10002, "2", 8, 6},   {10003, "3", 14, 6},  {10010, "0", 2, 7},
    {10011, "00", 8, 7},  {10012, ".", 14, 7},  {10015, "/", 20, 4},  {10016, "*", 20, 5},  {10017, "-", 20, 6},
    {10018, "+", 20, 7},  {10020, "(", 26, 4},  {10021, ")", 26, 5},  {10022, "%", 26, 6},  {1, "=", 26, 7},
    {10030, "M+", 32, 4}, {10031, "M-", 32, 5}, {10032, "MR", 32, 6}, {10033, "MC", 32, 7}, {10040, "<-", 38, 4},
    {10041, "&C", 45, 4},
};

std::string CalcTitle() { return LoadResString(kTextTitle).Str(); }

}  // namespace

// Removing before inserting keeps each text in the list once: adding "7" to 3, 5, 7 gives 7, 3, 5.
// The text must not be a reference into CalcHistory itself, since the removal moves the entries.
void AddCalcHistory(const std::string& text) {
  CalcHistory.erase(std::remove(CalcHistory.begin(), CalcHistory.end(), text), CalcHistory.end());
  CalcHistory.insert(CalcHistory.begin(), text);
}

// ------------------------------------------------------------------ combo --

TCalcCombo::TCalcCombo(TCalcDialog* dialog, int column, int line, int width, int textLength)
    : TEditCombo(dialog, column, line, width, textLength), Owner(dialog) {}

bool TCalcCombo::HookMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_KEYDOWN) {
    // WM_CHAR does not tell which key produced the character, so the key is noted here and looked
    // up when the character arrives.
    NumpadDecimal = wParam == VK_DECIMAL;
    const bool plain = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0;
    // Only a bare arrow on a closed list is taken. With the list dropped down the arrows pass
    // through, so the user can still move in it; Up on a closed list is swallowed without effect.
    if ((wParam == VK_UP || wParam == VK_DOWN) && plain && !SendMessageA(HWnd, CB_GETDROPPEDSTATE, 0, 0)) {
      if (wParam == VK_DOWN && Owner) Owner->InsertResult();
      result = 0;
      return true;
    }
  } else if (message == WM_CHAR && NumpadDecimal && (wParam == '.' || wParam == ',')) {
    // A keyboard layout may send a comma for this key; '.' goes straight to EditProc in its place.
    result = CallWindowProcA(EditProc, EditWindow, WM_CHAR, '.', lParam);
    return true;
  }
  return false;
}

// ----------------------------------------------------------------- dialog --

TCalcDialog::TCalcDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                         uint8_t barKind, bool closeOnResult)
    : TDialog(parent, templateName, width, height, title, barKind), CloseOnResult(closeOnResult) {
  HelpContext = kHelpContext;
  EnterMovesFocus = false;  // Enter is "="
}

bool TCalcDialog::BuildControls() {
  if (!TDialog::BuildControls()) return false;
  // The frame is only decoration, so building goes on without it, while a missing combo or key
  // makes the whole build fail.
  if (TSunkenPanel* frame = TSunkenPanel::Create(this, 1, 1, 50, 3)) AddControl(frame, nullptr);
  Edit = new (std::nothrow) TCalcCombo(this, 2, 2, 46, kTextMax + 1);
  if (!Edit || !AddControl(Edit, nullptr)) return false;
  for (const TKey& key : kKeypad) {
    TDialogButton* button = nullptr;
    // The equals key is built by hand because it needs the control id IDOK and the default button
    // kind along with its command. It therefore also has to be entered into ButtonList here.
    if (key.Command == cmEquals) {
      RECT rect{};
      GridRect(key.Column, key.Line, 5, 1, false, rect);
      button = new (std::nothrow) TDialogButton(this, rect, key.Caption, IDOK, 0, cmEquals, dbDefault);
      if (!button || !AddControl(button, nullptr)) return false;
      if (ButtonList) ButtonList->AddItem(button);
    } else {
      button = AddGridButton(key.Column, key.Line, 5, 1, key.Caption, key.Command);
    }
    if (!button) return false;
    // These two are kept so that UpdateControls can grey them while the memory is 0.
    if (key.Command == cmMemoryRecall) MemoryRecallButton = button;
    if (key.Command == cmMemoryClear) MemoryClearButton = button;
  }
  const std::string cancel = LoadResString(kTextCancel).Str(), insert = LoadResString(kTextInsert).Str();
  if (!AddGridButton(38, 6, 12, 1, cancel.c_str(), IDCANCEL)) return false;
  InsertButton = AddGridButton(38, 7, 12, 1, insert.c_str(), cmInsert);
  if (!InsertButton) return false;
  InsertButton->HotKey = VK_DOWN;
  return true;
}

void TCalcDialog::SetupControls() {
  TDialog::SetupControls();
  // Read before the refill and put back after it, because emptying a combo box also clears its
  // edit text.
  const std::string text = Text();
  FillHistoryList();
  SetText(text);
  if (Edit && Edit->EditWindow) SetFocus(Edit->EditWindow);
  if (CalcDialogShownHook) CalcDialogShownHook(*this);
}

void TCalcDialog::UpdateControls() {
  TDialog::UpdateControls();
  // Zero stands for an empty memory, so adding 5 and then subtracting 5 disables both keys again.
  if (MemoryRecallButton) EnableControl(MemoryRecallButton, CalcMemory != 0);
  if (MemoryClearButton) EnableControl(MemoryClearButton, CalcMemory != 0);
  if (InsertButton) EnableControl(InsertButton, CloseOnResult);
}

std::string TCalcDialog::Text() {
  char text[kTextMax + 1] = {};
  if (Edit && Edit->HWnd) GetWindowTextA(Edit->HWnd, text, sizeof text);
  return text;
}

void TCalcDialog::SetText(const std::string& text) {
  if (!Edit || !Edit->HWnd) return;
  SetWindowTextA(Edit->HWnd, text.c_str());
  Edit->SetCaret(int(text.size()));
}

void TCalcDialog::FillHistoryList() {
  if (!Edit) return;
  Edit->ResetContent();
  // With no history yet the list gets one blank row, so it is not left without entries.
  if (CalcHistory.empty()) Edit->AddString("");
  for (const std::string& entry : CalcHistory) Edit->AddString(entry.c_str());
}

void TCalcDialog::OnBarButton(uint16_t& command) {
  if (command >= cmFirstKey && command <= cmLastKey) {
    if (TDialogButton* button = BarButtonWithCommand(command)) {
      char caption[8] = {};
      // The typed text comes from the button's window, at most 7 characters and the closing zero.
      GetWindowTextA(button->HWnd, caption, sizeof caption);
      Edit->InsertText(caption);
    }
  } else if (command == cmMemoryAdd || command == cmMemorySubtract) {
    ValueBuffer value;
    ValueType type = TypeNumber;
    ShortStr message;
    // The whole expression is evaluated, not just the last number, and the shown text and the
    // history stay as they are. A result of another type than a number leaves the memory unchanged
    // without a message.
    if (!EvaluateCalcValue(ShortStr(Text()), CalcTitle(), false, value, type, message)) {
      ShowError(message);
    } else if (type == TypeNumber) {
      CalcMemory += command == cmMemoryAdd ? value.Number() : -value.Number();
      Relayout();
    }
  } else if (command == cmMemoryRecall) {
    ValueBuffer value;
    value.SetNumber(CalcMemory);
    ShortStr text;
    ValueToText(value, TypeNumber, text);
    Edit->InsertText(text.Str().c_str());
  } else if (command == cmMemoryClear) {
    CalcMemory = 0;
    Relayout();
  } else if (command == cmBackspace) {
    std::string text = Text();
    if (text.empty()) return;
    text.pop_back();
    SetText(text);
  } else if (command == cmClear) {
    if (Text() != kClearedText) SetText(kClearedText);
  } else if (command == cmInsert) {
    InsertResult();
  } else {
    return;
  }
  // The command is passed by reference, so the zero tells the caller it was dealt with; an unknown
  // command leaves through the return above with its number intact.
  command = 0;
}

// The refusal is deliberate even after a good result: the only way this class ends the dialog with
// OK is InsertResult, which calls EndModal itself.
bool TCalcDialog::CanClose() {
  Evaluate();
  return false;
}

bool TCalcDialog::Evaluate() {
  const std::string text = Text();
  if (text.empty()) return false;
  ShortStr result;
  // On success result holds the value's text, on failure the message to show.
  if (!EvaluateCalcExpression(ShortStr(text), CalcTitle(), false, result)) {
    ShowError(result);
    return false;
  }
  AddCalcHistory(result.Str());
  FillHistoryList();
  // Must follow the refill, which clears the edit text. The next key thus continues from the
  // result.
  SetText(result.Str());
  return true;
}

// Evaluating first puts the result into the combo, so the transfer hands back "5" and not "2+3".
// The transfer comes before EndModal so that the caller's record is filled when the modal run
// ends.
void TCalcDialog::InsertResult() {
  if (!CloseOnResult || !Evaluate()) return;
  TransferAll(tdGetData);
  EndModal(IDOK);
}

// The focus returns to the expression after the box, so the user can correct it at once.
void TCalcDialog::ShowError(const ShortStr& message) {
  ShowErrorBox(this, message.View());
  if (Edit && Edit->EditWindow) SetFocus(Edit->EditWindow);
}

bool RunCalcDialog(TWindowBase* parent, ShortStr& text, int maxLength, bool closeOnResult) {
  auto* dialog = TDialog::CreateBuilt<TCalcDialog>(parent, 51, 8, CalcTitle().c_str(), bkNone, closeOnResult);
  if (!dialog) return false;
  // A length byte followed by up to 255 characters, which is why the initial text is cut to
  // kTextMax: "12.5" is stored as 4 and then its four characters.
  uint8_t record[kTextMax + 1] = {};
  const std::string initial = text.Str().substr(0, kTextMax);
  record[0] = uint8_t(initial.size());
  std::memcpy(record + 1, initial.data(), initial.size());
  // Leaving without OK returns before text is assigned, so the caller's text survives a cancel.
  if (!ExecDialogConfirmed(dialog, record)) return false;
  // The answer is cut, not rounded: "12.75" with maxLength 4 comes back as "12.7". A negative
  // maxLength counts as 0 and gives an empty text.
  text = ShortStr(std::string(reinterpret_cast<const char*>(record + 1), record[0]).substr(0, size_t(std::max(0, maxLength))));
  return true;
}
