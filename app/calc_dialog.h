// The built-in calculator: a dialog with an expression combo, a keypad,
// memory keys and the history of results, evaluating with the script
// language's constant evaluator. Memory and history last for the run and
// are shared by every calculator dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "ui/dialog.h"
#include "ui/list_fields.h"

class TCalcDialog;

// The expression combo: the keypad's decimal key always types ".", and the
// arrow keys do not open the list (Down inserts the result).
class TCalcCombo : public TEditCombo {
 public:
  TCalcCombo(TCalcDialog* dialog, int column, int line, int width, int textLength);
  bool NumpadDecimal = false;
  bool HookMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  TCalcDialog* Owner = nullptr;
};

class TCalcDialog : public TDialog {
 public:
  enum : uint16_t {
    cmEquals = 1,
    cmCancelCalc = 2,
    cmFirstKey = 10001,
    cmLastKey = 10022,
    cmMemoryAdd = 10030,
    cmMemorySubtract = 10031,
    cmMemoryRecall = 10032,
    cmMemoryClear = 10033,
    cmBackspace = 10040,
    cmClear = 10041,
    cmInsert = 10050,
  };
  static constexpr int16_t kHelpContext = 1001;

  TCalcDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
              uint8_t barKind, bool closeOnResult);

  TCalcCombo* Edit = nullptr;
  TDialogButton* MemoryRecallButton = nullptr;
  TDialogButton* MemoryClearButton = nullptr;
  TDialogButton* InsertButton = nullptr;
  bool CloseOnResult = false;

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  // "=" (OK) evaluates and keeps the dialog open.
  bool CanClose() override;

  // Evaluates the combo's text: true with the result shown and put first in
  // the history; false with the message shown (an empty text: quietly).
  bool Evaluate();
  // With close-on-result, a good evaluation ends the dialog with OK.
  void InsertResult();
  void ShowError(const ShortStr& message);
  std::string Text();
  void SetText(const std::string& text);
  // Refills the combo's list from the history.
  void FillHistoryList();
};

// The run's calculator memory and history (most recent first).
extern long double CalcMemory;
extern std::vector<std::string> CalcHistory;
// Puts a text first in the history (moving it when there).
void AddCalcHistory(const std::string& text);
// The tests' seam: the dialog once it is set up.
extern std::function<void(TCalcDialog&)> CalcDialogShownHook;

// Runs the dialog over text (at most maxLength characters back); true
// when it ended with OK.
bool RunCalcDialog(TWindowBase* parent, ShortStr& text, int maxLength, bool closeOnResult);
