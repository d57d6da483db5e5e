// The posting filter dialog and the commands of the global posting filter:
// editing it, a temporary filter on one account, its reset, and the refresh
// of the journal that follows every change.
#pragma once

#include <functional>

#include "app/posting_filter.h"
#include "ui/dialog.h"

class TButtonGroup;
class TComboField;
class TDateField;
class TDisplayField;
class TGridCheckBox;
class TInputField;

class TPostingFilterDialog : public TDialog {
 public:
  TPostingFilterDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                       uint8_t barKind, TPostingFilter& filter, bool global);

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  void EndModal(int result) override;

  // The controls from the filter, and the filter from the controls.
  void ShowFilter(const TPostingFilter& filter);
  void StoreControls(TPostingFilter& filter);

  TPostingFilter& Filter;
  bool Global;
  ShortStr PresetName;
  TPostingFilter Edited;  // what the controls held at OK
  TGridCheckBox* OnBox = nullptr;
  TDisplayField* Preset = nullptr;
  TInputField* Masks[7] = {};  // by TFilterMask
  TDateField* PeriodFirst = nullptr;
  TDateField* PeriodLast = nullptr;
  TGridCheckBox* PeriodOn = nullptr;
  TInputField* NumberFrom = nullptr;
  TInputField* NumberTo = nullptr;
  TInputField* SumFrom = nullptr;
  TInputField* SumTo = nullptr;
  TButtonGroup* Options = nullptr;
  TComboField* State = nullptr;
};

// The dialog; global: the filter is the program's (the on switch and the
// current preset name take part). True on OK.
bool RunPostingFilterDialog(TWindowBase* parent, TPostingFilter& filter, bool global);
// The journal filter command: nothing for a user with flag 0x100.
void EditJournalFilter();
// The global filter on, active, on the accounts beginning with the code.
void SetTemporaryAccountFilter(const ShortStr& code);
void ResetPostingFilter();
// 50007, the journal's answer rebuilt, 50006.
void RefreshGlobalFilter();
bool PostingFilterIsActive(const TPostingFilter& filter);
bool PostingFilterPeriodOn(const TPostingFilter& filter);
// True; the flag set when the journal keeps an answer with rows and the
// global filter is not active.
bool PostingFilterState(bool& flag);
void NoOperation();
