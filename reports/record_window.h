// Record windows: an MDI table window over a record window's cross table
// (accounting/record_window_model.h), opened by kind from its default
// journal-order form or with an options record.
#pragma once

#include <cstdint>

#include "accounting/record_window_model.h"
#include "reports/report_window.h"

class TTableWindow;
class TZOForm;

// Refresh notices: the data changed (50010, not for keep-on-refresh
// windows) and reload at once (50011).
inline constexpr uint16_t cmRecordWindowRefresh = 50010;
inline constexpr uint16_t cmRecordWindowReload = 50011;
// Enter: the funds movement of the current cell.
inline constexpr uint16_t cmRecordWindowOpenCell = 134;
// The legal-reference link at the window's caption.
inline constexpr uint16_t cmRecordWindowLegalRef = 50016;

class TRecordWindowView : public TReportWindow {
 public:
  TRecordWindowView(TWindowBase* parent, const TRecordWindowOptions& options);
  // A window holding a temporary posting filter gives it back.
  ~TRecordWindowView() override;

  TRecordWindowModel Model;

  // The columns left of the matrix, in their order.
  enum class TLead : uint8_t { Number, Name, Code, Date };
  std::vector<TLead> Leads;
  // The matrix columns' widths in characters: the widest text of each; the
  // correspondent columns share one unless each keeps its own.
  std::vector<int> ColumnWidths;
  // The lead columns' widths in characters: their headers' texts and every
  // row's text.
  int NumberWidth = 0, NameWidth = 0, CodeWidth = 0, DateWidth = 0;

  const char* SettingsSection() override;
  TStringValueNode* RowItems(int row) override;
  ShortStr GetTitle() override;
  ShortStr GetCaption() override;
  bool CaptionChanged(const ShortStr& caption) override;
  // The period, the filter's mark while it restricted the walks, then the
  // table's own items.
  std::vector<std::string> StatusItems() override;
  int RowCount() override;
  int FixedColumnCount() override;
  int HeaderLineCount() override;
  uint16_t RowLineRange() override;
  bool LoadData() override;
  // The date column holds dates, the matrix columns numbers.
  uint8_t ColumnKind(int column) override;
  int NumericValue(int column, int row, double& first, double& second) override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;

 private:
  void BuildLeads();
  void FinishWidths();
  int MatrixColumnWidth(size_t column) const;
  // The funds movement of the current cell: the row's account (or the
  // analysed one), a correspondent column's code as correspondent, a
  // sub-period row's period.
  void OpenCurrentCell();
};

// The window's title: the options' title (or the kind's default name) with
// the account text.
ShortStr RecordWindowTitle(const TRecordWindowOptions& options);
// Opens a window with the options; nil when it cannot be made.
TTableWindow* OpenRecordWindow(const TRecordWindowOptions& options);
// The same under a given MDI client (nil: the main window's).
TTableWindow* MakeRecordWindow(TWindowBase* parent, const TRecordWindowOptions& options);
// Opens the window of a kind from its default form: the code, when given,
// becomes the form's accounts; with editFirst the kind's dialog runs first
// (Cancel opens nothing). Nil for a kind outside 0-4 or without a form.
TTableWindow* OpenRecordWindowByKind(const ShortStr& code, const ShortStr& secondCode, DayNumber start,
                                     DayNumber end, int kind, bool editFirst, bool restoreFilter, bool keepOnRefresh);
// The menu commands: the kind over the working period, edited first.
void OpenRecordWindowKind0();
void OpenRecordWindowKind1();
void OpenRecordWindowKind2();
void OpenRecordWindowKind3();
void OpenRecordWindowKind4();
