// The requisites and definitions windows: one row per record with its name,
// value and comment; rows are edited in a small dialog (the whole record,
// or the value alone), deleted, and the whole set exported to and imported
// from the exchange files LV.REK and LV.OPR. One view type serves both,
// told apart by the requisites flag.
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "reports/report_window.h"

class TNamedTextTable;
class TRequisiteRecord;

// Window kinds and help contexts.
inline constexpr uint16_t kKindRequisitesWindow = 72, kKindDefinitionsWindow = 73;
inline constexpr int16_t kHelpRequisitesWindow = 706, kHelpDefinitionsWindow = 705;
// Commands of their own: import, export, reload, load others' changes.
enum : uint16_t { cmNamedImport = 194, cmNamedExport = 195, cmNamedReload = 50009, cmNamedRefresh = 50011 };

// The texts a record dialog edits, cut to their fields.
struct TNamedValueBuffer {
  ShortStr Name;     // 15
  ShortStr Comment;  // 40
  ShortStr Value;    // 250
  bool operator==(const TNamedValueBuffer&) const = default;
};

class TNamedValueView : public TReportWindow {
 public:
  TNamedValueView(TWindowBase* parent, bool requisites);

  bool Requisites;
  int NameWidth = 0, ValueWidth = 0;  // pixels

  TNamedTextTable* Table() const;
  // The record of the row (the caller owns it), nil when none.
  TRequisiteRecord* RecordAt(int row);

  const char* SettingsSection() override;
  int RowCount() override;
  TStringValueNode* RowItems(int row) override;
  bool LoadData() override;
  std::vector<std::string> StatusItems() override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;
  int HintText(uint16_t command, char* buffer) override;

  // ---- operations of the commands ----
  // The full dialog over the current record (or a new one); true when it
  // stored anything.
  bool EditInDialog(bool newRecord);
  // The dialog where only the value changes.
  bool EditValue();
  bool DeleteCurrent();
  bool ImportFile();
  bool ExportFile();
  // The storing steps of the full dialog: a new record (single) under a
  // name the other store or this one already has asks first.
  bool StoreRecord(TRequisiteRecord& record, const TNamedValueBuffer& loaded, const TNamedValueBuffer& edited,
                   bool single);
  void Notify();
  // In place unless the window's bit of the in-place editing switch word
  // is set.
  bool InPlaceEditing() const;
  // F4 (append off), F7 (exact and append) and Ins (append) in the cell
  // editor; false when it did not start.
  bool EditInPlace(bool exact, bool append);
};

// The record dialog: valueOnly shows name and comment without editing;
// readOnly disables every field (a record another work place holds).
// True on OK with the buffer changed to what the user left.
bool NamedValueDialog(TWindowBase* owner, bool requisites, bool newRecord, bool valueOnly, bool readOnly,
                      TNamedValueBuffer& buffer);

// Asks for the exchange file (save: the export); RunFileDialog unless a
// test points it at its own routine.
using NamedValueFileAsker = bool (*)(TWindowBase* owner, bool requisites, bool save, ShortStr& fileName);
extern NamedValueFileAsker AskNamedValueFile;

// Opens the window (the one that is open comes to the front).
TWindowBase* OpenNamedValueWindow(bool requisites);
