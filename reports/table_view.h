// TTableView: the grid window every list of the program is built on. It owns
// no data: derived windows answer the row count, the header row (row -16),
// the rows as lists of text cells whose 32-bit values carry width, alignment
// and colour bits, and reload their data in LoadData. The view keeps the
// current cell, the block selection, scrolling (with a scale for long lists),
// the column layout with the user's widths, find and incremental search.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/list_nodes.h"
#include "core/short_str.h"
#include "ui/doc_window.h"
#include "ui/view_commands.h"

// Style word bits.
inline constexpr uint16_t tvsVertLines = 0x0010;
inline constexpr uint16_t tvsHorzLines = 0x0020;
inline constexpr uint16_t tvsRowCursor = 0x0040;
inline constexpr uint16_t tvsTotalRow = 0x0080;
inline constexpr uint16_t tvsAppendRow = 0x0100;
inline constexpr uint16_t tvsFolders = 0x0200;
inline constexpr uint16_t tvsBlocks = 0x0400;
inline constexpr uint16_t tvsGoLastRow = 0x0800;
inline constexpr uint16_t tvsStatusSum = 0x2000;
inline constexpr uint16_t tvsDisabledLook = 0x8000;

// Cell value bits.
inline constexpr int32_t tcWidthMask = 0xFFFF;
inline constexpr int32_t tcCentre = 0x10000;
inline constexpr int32_t tcRight = 0x20000;
inline constexpr int32_t tcStretch = 0x40000;
inline constexpr int32_t tcNoWrap = 0x80000;
inline constexpr int32_t tcBlue = 0x100000;
inline constexpr int32_t tcRed = 0x200000;
inline constexpr int32_t tcBitmap = 0x400000;
inline constexpr int32_t tcPixels = 0x800000;
inline constexpr int32_t tcHeavyBottom = 0x1000000;
inline constexpr int32_t tcGrey = 0x2000000;
inline constexpr int32_t tcGreen = 0x4000000;

// Rows asked for the header and the total row.
inline constexpr int kHeaderRow = -16;
inline constexpr int kTotalRow = -15;

// Commands of the table view (cut, copy, paste and delete are the framework's).
enum : uint16_t {
  cmSortAscending = 117,
  cmSortDescending = 118,
  cmEditRow = 130,
  cmNewRow = 131,
  cmInsertRow = 132,
  cmOpenRow = 134,
  cmOpenSecond = 135,
  cmHideColumn = 8001,
  cmDefaultWidth = 8002,
  cmDefaultWidths = 8003,
  cmHeaderSortUp = 8004,
  cmHeaderSortDown = 8005,
  cmHeaderUnsorted = 8006,
  cmReloadView = 45002,
  cmExportExcel = 50018,
  cmExportCalc = 50020,
  cmExportXml = 50021,
  cmPrint = 65310,
};

inline constexpr int kMaxUserColumns = 128;
inline constexpr int kMaxShownColumns = 128;
inline constexpr int kMaxShownRows = 1024;
inline constexpr int kSearchTextLimit = 31;
inline constexpr int kFindTextLimit = 127;
// The vertical scroll bar's range stays within this; longer lists scale.
inline constexpr int kScrollRangeLimit = 64000;

class TTableView;
class TViewCellEditor;
class THintWindow;
class TTableStatusBar;

// A snapshot of the current cell and the scroll position (folder levels).
class TTablePosition : public TRootObject {
 public:
  explicit TTablePosition(TTableView* view);
  int Column = 0, Row = 0, FirstColumn = 0, TopRow = 0;
  // Puts the snapshot back; a view's own position kind adds its state.
  virtual void RestoreTo(TTableView* view) const;
};
void TablePositionRestore(const TTablePosition& position, TTableView* view);

// Start of an incremental search: a column, a part number, a character offset.
struct TSearchPosition {
  int Column = 0, Part = 0, Offset = 0;
};

// Rectangle of data cells (inclusive).
struct TCellRange {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TTableView : public TDocWindow {
 public:
  TTableView(TWindowBase* parent, uint16_t style);
  ~TTableView() override;

  // ---- framework operations ----
  bool Dispatch(TMessage& msg) override;
  void DefaultProc(TMessage& msg) override;
  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;
  bool CanClose() override;
  void OnVScroll(TMessage& msg) override;
  void OnHScroll(TMessage& msg) override;
  void OnCommand(TMessage& msg) override;
  void OnDestroy(TMessage& msg) override;
  void Paint(HDC dc, PAINTSTRUCT& paintInfo) override;
  void OnSize(TMessage& msg) override;
  void OnLButtonDown(TMessage& msg) override;
  bool CommandEnabled(uint16_t command) override;
  // The centre of the current cell, where the Edit popup opens for the Apps key.
  POINT ContextMenuPoint() override;

  // ---- the view's own operations, in slot order ----
  virtual void OnGetDlgCode(TMessage& msg);
  virtual void OnSetFocus(TMessage& msg);
  virtual void OnKillFocus(TMessage& msg);
  virtual void OnKeyDown(TMessage& msg);
  virtual void OnSysKeyDown(TMessage& msg);
  virtual void OnChar(TMessage& msg);
  virtual void OnSetCursor(TMessage& msg);
  virtual void OnMouseMove(TMessage& msg);
  virtual void OnLButtonUp(TMessage& msg);
  virtual void OnRButtonDown(TMessage& msg);
  virtual void OnMouseWheel(TMessage& msg);
  virtual void OnEraseBackground(TMessage& msg);
  virtual void UpdateScrollBars(bool full);
  virtual const char* SettingsSection();
  virtual TStringValueNode* CellItem(int column, int row);
  virtual TStringValueNode* RowItems(int row);
  virtual ShortStr GetTitle();
  virtual int ColumnCount();
  virtual int RowCount();
  virtual uint8_t ColumnKind(int column);
  virtual int FixedColumnCount();
  virtual std::vector<std::string> StatusItems();
  virtual bool CanOpenCurrent();
  virtual void DoCommand(uint16_t& command);
  virtual bool CaptionChanged(const ShortStr& caption);
  virtual HFONT GetFont(bool privateCopy);
  virtual ShortStr GetCaption();
  virtual bool LoadData();
  virtual int HeaderLineCount();
  virtual uint16_t RowLineRange();
  virtual TRootObject* RowObject(int column, int row, bool flag);
  virtual void CurrentChanged(int column, int row);
  virtual bool IsFolderRow(int row);
  virtual TTablePosition* SaveLevelPosition();
  virtual bool EnterFolder(int row);
  virtual TSearchPosition SearchStart();
  virtual bool SearchWraps();
  virtual bool SearchNextPart(TSearchPosition& position);
  virtual int SearchRows(const ShortStr& text, const TSearchPosition& position);
  virtual bool ReplaceInCurrent(const ShortStr& find, const ShortStr& replace, bool ignoreCase);
  virtual void BeginReplace();
  virtual void EndReplace(bool changed);
  virtual void Refill();
  // How many numbers the cell gave (0, 1 or 2), or -1 to stop the status sum.
  virtual int NumericValue(int column, int row, double& first, double& second);
  virtual void SelectionChanged();
  virtual void OnTimer(TMessage& msg);
  // Cell hints: the text shown under the mouse after a short rest; the text
  // line under the mouse comes in and may be changed.
  virtual ShortStr CellHint(int row, int column, int& line);
  virtual bool HintsEnabled();
  // A view that keeps its settings elsewhere than in the INI file answers
  // true and reads and writes them here; the store is the settings name.
  virtual bool UsesOwnSettingsStore();
  virtual int ReadColumnWidth(const ShortStr& store, int column);  // -1 none
  virtual int ReadFindColumn(const ShortStr& store);
  virtual int ReadSortColumn(const ShortStr& store);
  virtual bool ReadSortDescending(const ShortStr& store);
  virtual void WriteColumnWidth(const ShortStr& store, int column, int width);
  virtual void WriteFindColumn(const ShortStr& store, int column);
  virtual void WriteSortColumn(const ShortStr& store, int column);
  virtual void WriteSortDescending(const ShortStr& store, bool descending);

  // ---- state (public: the view's operations below and its derived windows use it) ----
  int CurColumn = 0, CurRow = 0;
  uint8_t ViewKind = 0;  // 0 child of a frame, 2 embedded in a dialog
  int LastColumn = 0, LastRow = 0;  // last fully visible scrolled column, last visible row
  int FirstColumn = 0, TopRow = 0;  // scroll offset after the fixed columns, top data row
  int SortColumn = -1;
  bool SortDescending = false;
  int FindColumn = 0;
  bool LoadFailed = false;
  uint16_t StyleWord = 0;
  int Columns = 0, Rows = 0;  // as last asked
  int PaintedFirstColumn = -1, PaintedTopRow = -1, PaintedColumn = -1, PaintedRow = -1;
  int AnchorColumn = -1, AnchorRow = -1, EndColumn = -1, EndRow = -1;
  int ScrollScale = 1;
  int ShownColumns = 0, ShownRows = 0;  // of the last paint, pointer column and header row included
  // A printout of the selection paints only the block's columns and rows.
  bool PrintLimited = false;
  TCellRange PrintLimit;
  int RowsPerPage = 1;
  HBITMAP PointerBitmap = nullptr, ModifiedBitmap = nullptr, PlusBitmap = nullptr;
  HBITMAP FolderBitmap = nullptr, ReturnBitmap = nullptr;
  HCURSOR SplitCursor = nullptr;
  int MenuColumn = -1;     // header-menu column
  int ResizeColumn = -1;   // displayed column being resized
  int ResizeLineX = -1;
  int FolderWidth = 0, PointerWidth = 0, PointerColumns = 1;
  bool DoubleBuffer = true, CommandBusy = false;
  bool ReloadGuard = false, Reloading = false, FirstPaintPending = true, FullRepaint = true;
  bool ScrollBarsPending = true;
  std::array<int, kMaxShownColumns> ShownWidths{};  // pixels by displayed column
  std::array<int, kMaxShownColumns> ShownDataColumn{};  // data column by displayed column, -1 pointer/folder
  std::array<int, kMaxShownRows> ShownHeights{};
  std::array<int, kMaxUserColumns> UserWidths{};  // -1 default, 0 hidden, else pixels
  ShortStr FindText, ReplaceText, FindCaption;
  HWND FindDialog = nullptr;
  FINDREPLACEA FindRecord{};
  std::vector<char> FindBuffers;  // the find and the replace text the dialog edits
  bool FindIsReplace = false;
  bool FindBusy = false;
  ShortStr SearchText, SearchMatched;
  int Level = 0;
  std::vector<TTablePosition*> LevelStack;
  bool CaptionFlag = false;
  ShortStr LastCaption;
  bool TookInput = false;
  int TakenCount = 0;
  HWND TakenWindow = nullptr;
  HFONT PrivateFont = nullptr;
  HFONT MeasuredFont = nullptr;  // the font MeasuredCharSize belongs to
  SIZE MeasuredCharSize{0, 0};
  int ClickedColumn = -1, ClickedLine = 0, TargetRow = 0;
  bool OpeningByClick = false;
  bool PaintedBlock = false;  // the last paint showed a block selection
  // The off-screen bitmap of full paints, kept while the size stays.
  HDC BufferDc = nullptr;
  HBITMAP BufferBitmap = nullptr, BufferOldBitmap = nullptr;
  SIZE BufferSize{0, 0};
  TTableStatusBar* StatusBar = nullptr;  // the view's own status bar, when one was made
  int FullPaints = 0, PartialPaints = 0;  // paints so far (for measuring)
  // The cell hint: its window, cell, text line, rectangle and text.
  THintWindow* HintWindow = nullptr;
  int HintRow = -1, HintColumn = -1, HintLine = -1;
  RECT HintRect{};
  ShortStr HintText;
  bool HintTimerRunning = false;
  // The in-place row editor of views whose rows are edited in the grid
  // (owned; nil for the others).
  TViewCellEditor* CellEditor = nullptr;

  // The view's settings (kept here so a test can point views at its own INI file).
  static std::string SettingsFile;  // empty: the program's INI file

  bool HasFocus() const;
};

// ---- window, reload and scrolling ----
bool TableViewReload(TTableView* view);
void TableViewRecountRows(TTableView* view);
void TableViewMarkLoadFailed(TTableView* view);
void TableViewSetStyle(TTableView* view, uint16_t mask, bool on);
uint16_t TableViewStyle(TTableView* view);
int TableViewDisplayRows(TTableView* view);
bool TableViewOnDataRow(TTableView* view);
HWND TableViewFrame(TTableView* view);
bool TableViewIsEmbedded(TTableView* view);
// An embedded view tells the dialog that holds it that a row was chosen (OK).
void TableViewNotifyHost(TTableView* view);
// The last answer of CaptionChanged.
bool TableViewTitleFlag(TTableView* view);
// The row of the last move of the current cell or of the last left click.
int TableViewTargetRow(TTableView* view);
void TableViewInvalidate(TTableView* view, bool erase);
ShortStr TableViewShownCellText(TTableView* view, int column, int row);
int TableViewLevel(TTableView* view);
bool TableViewEnterLevel(TTableView* view, int row);
void TableViewLeaveLevel(TTableView* view);
bool TableViewPushLevel(TTableView* view, TTablePosition* position);
void TableViewScrollIntoView(TTableView* view);
// Tells the view that its current cell moved: the row editor first, then
// the view itself.
void TableViewCurrentMoved(TTableView* view);
// The view that last gained the focus, nil when it is gone.
extern TTableView* ActiveTableView;
// The program runs with the switch that gives Ctrl+C to copying in every
// table view (embedded views always copy with it); the shell sets it.
extern bool (*TableViewCtrlCCopies)();

// The program settings table views follow; the application fills them from
// its options. Print marks: 0 plain, 1 light grey background, 2 underlined.
struct TTableViewOptions {
  bool HintsOff = false;
  uint8_t BluePrintMark = 0, GreenPrintMark = 0;
};
extern TTableViewOptions TableViewOptions;

// ---- navigation, selection and commands ----
bool TableViewSetCurrent(TTableView* view, int column, int row, bool notify);
void TableViewGoTo(TTableView* view, int column, int row);
bool TableViewMoveBy(TTableView* view, int columnStep, int rowStep);
// A move by steps that, when it changed anything, repaints, removes the
// block and tells the view the current cell changed.
bool TableViewGoToScroll(TTableView* view, int columnStep, int rowStep);
bool TableViewHasBlock(TTableView* view);
bool TableViewSelection(TTableView* view, TCellRange& range);
void TableViewClearBlock(TTableView* view);
bool TableViewHasCurrent(TTableView* view);
void TableViewSelectAll(TTableView* view);
TRootObject* TableViewCurrentRow(TTableView* view);
bool ExecuteCommand(TTableView* view, uint16_t command, bool force);
std::vector<std::string> TableViewStatusLine(TTableView* view);
// "=" and the sum of the selection's number cells ("/" and the second sum when
// cells gave two); empty when no cell gave a number or one stopped the sum.
std::string TableViewStatusSum(TTableView* view);

// ---- drawing, columns and settings ----
SIZE TableViewCharSize(TTableView* view);
int TableViewColumnWidthFor(TTableView* view, int32_t widthValue);
int TableViewColumnWidth(TTableView* view, int column);
int TableViewTextWidth(TTableView* view, const ShortStr& text);
// The INI file the views keep their settings in.
ShortStr TableViewSettingsFile();
int TableViewRowLines(TTableView* view, int row);
// The client size that shows the given number of data rows without scrolling.
SIZE TableViewExtent(TTableView* view, int rows);
// Paint flags.
inline constexpr int pfErase = 1, pfFocused = 2, pfEnabled = 4, pfPrinting = 8;
void TableViewPaintGrid(TTableView* view, HDC dc, SIZE size, int flags);
// The displayed cell under a client point: displayed column and row (row 0 is the header).
bool TableViewHitTest(TTableView* view, POINT point, int& shownColumn, int& shownRow, POINT& offset);
bool TableViewDisplayToCell(TTableView* view, int shownColumn, int shownRow, int& column, int& row);
bool TableViewCellRect(TTableView* view, int shownColumn, int shownRow, RECT& rect);
void TableViewHeaderMenu(TTableView* view, POINT clientPoint);
bool TableViewCellToDisplay(TTableView* view, int column, int row, int& shownColumn, int& shownRow);
// Cell hints: a mouse move at a client point, the timer, hiding.
inline constexpr UINT_PTR kHintTimer = 5376;
void TableViewHintMouseMove(TTableView* view, POINT clientPoint);
void TableViewHintTimer(TTableView* view);
void TableViewHideHint(TTableView* view);
// Tracks the header menu and answers the chosen command (0 for none);
// TrackPopupMenu unless a test points it at its own routine.
using HeaderMenuTracker = int (*)(HMENU menu, HWND owner, POINT screen);
extern HeaderMenuTracker TableHeaderMenuTracker;
ShortStr TableViewSettingsName(TTableView* view);
void TableViewLoadSettings(TTableView* view, const ShortStr& section);
void TableViewSaveSettings(TTableView* view, const ShortStr& section);
// The ColsWid text of a set of user widths, and its reading (desktop width limit).
std::string ColumnWidthsText(const std::array<int, kMaxUserColumns>& widths);
void ReadColumnWidthsText(std::string_view text, int desktopWidth, std::array<int, kMaxUserColumns>& widths);

// ---- find, replace and incremental search ----
extern UINT FindDialogMessage;
void OpenFindDialog(TTableView* view, bool replace);
void SetFindDialogCaption(TTableView* view);
void OnFindMessage(TTableView* view, FINDREPLACEA* record);
bool TextMatches(const ShortStr& find, const ShortStr& cell, bool wholeWord, bool ignoreCase, int position);
bool CellMatches(TTableView* view, const ShortStr& text, int column, bool wholeWord, bool ignoreCase, int position,
                 int row);
bool TableViewIncrementalSearch(TTableView* view, char ch);
bool TableViewSearchTextEmpty(TTableView* view);
bool TableViewSearchPrefix(TTableView* view, const ShortStr& text, TSearchPosition& position, bool move);
bool TableViewSearchTyped(TTableView* view, const ShortStr& text, int column);
void InstallFindHook();
void RemoveFindHook();

// ---- office export ----
bool OfficeAppAvailable(TTableView* view, const char* app);
int ExportTableToApp(TTableView* view, const char* app);
