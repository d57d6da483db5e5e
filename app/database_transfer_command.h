// The transfer of the database from a date (command 12104): the dialog of
// the date and the keep-keys choice, the folder of the new database, the
// copy (accounting/database_transfer.h) and the switch to the new folder.
#pragma once

#include <string>

#include "core/day_number.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

inline constexpr int16_t kTransferHelp = 401;

// The date and the keep-keys flag the dialog edits.
struct TTransferParams {
  DayNumber Date = 0;
  uint8_t KeepKeys = 0;
};

class TTransferDialog : public TDialog {
 public:
  TTransferDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                  uint8_t barKind, const TTransferParams& params);

  TTransferParams Params;
  TDateField* Date = nullptr;
  TGridCheckBox* KeepKeys = nullptr;

  bool BuildControls() override;
  void SetupControls() override;
  void EndModal(int result) override;
};

// Runs the dialog on the params; false on Cancel (the params unchanged).
bool RunTransferDialog(TTransferParams& params);
void TransferDatabase();
