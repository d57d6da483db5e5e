// The list window of the journal-order forms (window class "ZOFormTable"):
// kinds at folder level 0, the forms of one kind at level 1, sorted by
// name; the properties dialog of a form, the smaller dialogs that edit one
// default form of a record window kind, and the chooser that opens the
// record window of a chosen form.
#pragma once

#include <functional>

#include <cstdint>
#include <vector>

#include "reports/report_window.h"
#include "reports/zo_form.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

class TTableWindow;
class TWindowBase;

// Window kind and help contexts.
inline constexpr uint16_t kZOFormWindowKind = 74;
inline constexpr int16_t kZOFormListHelp = 707;
inline constexpr int16_t kZOFormChooserHelp = 617;
inline constexpr int16_t kZOFormDialogHelp = 2007;
// The program-wide notice that the list of forms changed.
inline constexpr uint16_t cmZOFormsChanged = 50052;

class TZOFormTable : public TReportWindow {
 public:
  // embedded: the chooser's list (Enter ends the chooser).
  TZOFormTable(TWindowBase* parent, bool embedded);

  uint16_t CurrentKind = 0;
  std::vector<uint16_t> Kinds;    // level 0 rows
  std::vector<uint16_t> Entries;  // level 1 rows: indexes into ZOFormList
  bool Embedded = false;

  // The ZOFormList index of the current row's form, -1 at level 0 or
  // without one.
  int CurrentEntryIndex();
  TZOForm* CurrentEntry() { return ZOFormList.At(CurrentEntryIndex()); }

  // ---- inherited ----
  const char* SettingsSection() override;
  TStringValueNode* RowItems(int row) override;
  ShortStr GetTitle() override;
  int RowCount() override;
  bool CanOpenCurrent() override;
  bool LoadData() override;
  bool IsFolderRow(int row) override;
  bool EnterFolder(int row) override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;
  uint16_t TransferData(void* buffer, int direction) override;
  // A caption naming a legal reference opens it (50016).
  bool CaptionChanged(const ShortStr& caption) override;

 private:
  void DeleteCurrent();
};

// The list window over a new view (parent nil: the main window's MDI
// client); nil when it cannot be made.
TTableWindow* MakeZOFormListWindow(TWindowBase* parent);
// Opens the list window (one at a time).
void OpenZOFormList();
// Runs the chooser; the chosen ZOFormList index, -1 when cancelled.
int RunZOFormChooser();
// Runs the chooser and opens the record window of the chosen form.
void ChooseZOForm();

// The fields a dialog edits.
struct TZOFormFields {
  ShortStr Name;
  uint16_t Kind = 0;
  ShortStr Accounts;
  uint16_t Boxes = 0;
  uint16_t NoBreakdown = 0;
  uint16_t PeriodKind = 0;
  uint16_t Level1 = 1;
  uint16_t Level2 = 1;
};

struct TZOFormLayout {
  bool Name = false, Kind = false, Accounts = false, Breakdown = false, Period = false, Level1 = false, Level2 = false;
  bool AccountsFixed = false;
};

// Which fields a dialog shows comes from its layout; the fields it edits
// are shown at the start and read back on OK.
class TZOFormDialog : public TDialog {
 public:
  TZOFormDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                uint8_t barKind, const TZOFormLayout& layout, const TZOFormFields& fields);

  TZOFormLayout Layout;
  TZOFormFields Fields;
  // Stores the fields at OK; false keeps the dialog open with what was typed.
  std::function<bool(const TZOFormFields&)> Store;

  TInputField* Name = nullptr;
  TComboField* Kind = nullptr;
  TInputField* Accounts = nullptr;
  TButtonGroup* Boxes = nullptr;
  TComboField* Breakdown = nullptr;
  TComboField* Period = nullptr;
  TNumberField* Level1 = nullptr;
  TNumberField* Level2 = nullptr;

  bool BuildControls() override;
  void SetupControls() override;
  // Box 0x02 only with 0x01 and box 0x08 only with 0x04 (an untick clears
  // them too); the period kind only while the breakdown is used.
  void UpdateControls() override;
  void EndModal(int result) override;
};

// The properties dialog of the view's current form, or of a new one of
// the view's current kind; true when a form was stored.
bool EditZOFormProperties(TZOFormTable* view, bool newEntry);
// Edits a default form in the dialog of its kind (0 to 4); false for a nil
// form, another kind or Cancel. accountsFixed disables the account list.
bool EditObjectByKind(TWindowBase* parent, TZOForm* entry, int kind, bool accountsFixed);
