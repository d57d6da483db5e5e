// The account filter dialog: masks, ranges and attributes of the account
// filter, with its presets.
#pragma once

#include "accounting/account_filter.h"
#include "ui/dialog.h"

class TComboField;
class TGridCheckBox;
class TInputField;

class TAccountFilterDialog : public TDialog {
 public:
  TAccountFilterDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                       uint8_t barKind, TAccountFilter& filter, const ShortStr& presetFolder);

  bool BuildControls() override;
  void SetupControls() override;
  void OnBarButton(uint16_t& command) override;
  void EndModal(int result) override;

  void ShowFilter(const TAccountFilter& filter);
  void StoreControls(TAccountFilter& filter);

  TAccountFilter& Filter;
  TAccountFilter Edited;  // what the controls held at OK
  ShortStr PresetFolder;
  TGridCheckBox* TestGroups = nullptr;
  TInputField* CodeMask = nullptr;
  TInputField* NameMask = nullptr;
  TInputField* UnitMask = nullptr;
  TGridCheckBox* MatchCase = nullptr;
  TInputField* Bounds[6] = {};      // sum, quantity, price: from and to
  TComboField* TriStates[6] = {};   // active, passive, analytic, quantities, netted, fixed price
};

// True on OK (the filter then holds the dialog's values); Cancel leaves the
// filter as it was, also after a preset was loaded.
bool RunAccountFilterDialog(TWindowBase* parent, TAccountFilter& filter, const ShortStr& presetFolder);
