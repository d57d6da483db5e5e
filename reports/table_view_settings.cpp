// The saved settings of a table view: the user's column widths (ColsWid),
// the find column and the sort column, in the view's INI section.
#include <algorithm>
#include <charconv>
#include <string>

#include "core/app_ini.h"
#include "reports/table_view.h"

// Moves a table view's column layout between the TTableView fields and permanent storage. Load and
// save each take one of two routes: a view whose UsesOwnSettingsStore returns true goes through
// its own Read and Write operations, any other view through the INI file chosen here. In
// UserWidths and SortColumn, -1 means no value, and both routes turn negative sort columns into -1
// on loading. TableViewSettingsName builds a section name, and an empty name makes both load and
// save do nothing.
ShortStr TableViewSettingsFile() {
  return TTableView::SettingsFile.empty() ? GetAppIniName() : ShortStr(TTableView::SettingsFile);
}

namespace {

ShortStr SettingsFileName() { return TableViewSettingsFile(); }

}  // namespace

// A view without a section gets an empty name. The "Dlg" suffix gives views of kind 2 a separate
// section, so they don't overwrite the settings of other kinds that share the base name.
ShortStr TableViewSettingsName(TTableView* view) {
  const char* section = view->SettingsSection();
  if (!section) return {};
  ShortStr name(section);
  if (view->ViewKind == 2) name += "Dlg";
  return name;
}

// Positions carry the column index, so an unset column inside the list leaves an empty field,
// while unset columns after the last set one are dropped. Widths 120, -1, 80 followed by only -1
// give "120,,80"; with no width set the text is empty.
std::string ColumnWidthsText(const std::array<int, kMaxUserColumns>& widths) {
  int last = -1;
  for (int i = 0; i < kMaxUserColumns; ++i)
    if (widths[size_t(i)] >= 0) last = i;
  std::string text;
  for (int i = 0; i <= last; ++i) {
    if (i > 0) text += ',';
    if (widths[size_t(i)] >= 0) text += std::to_string(widths[size_t(i)]);
  }
  return text;
}

// Entries are overwritten only by valid fields, so the caller's earlier value survives an empty,
// malformed or missing one. "120,,80" sets columns 0 and 2 and leaves column 1 alone.
void ReadColumnWidthsText(std::string_view text, int desktopWidth, std::array<int, kMaxUserColumns>& widths) {
  size_t start = 0;
  for (int field = 0; field < kMaxUserColumns && start <= text.size(); ++field) {
    size_t end = text.find(',', start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string digits;
    for (char c : part)
      if (c != ' ') digits += c;
    unsigned value = 0;
    auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first non-digit, so the ptr test is what rejects "80px". A minus
    // sign fails because the value is unsigned.
    if (!digits.empty() && error == std::errc() && ptr == digits.data() + digits.size() && value <= 0xFFFF &&
        int(value) < desktopWidth)
      widths[size_t(field)] = int(value);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// Defaults of the own-store operations: nothing kept.
bool TTableView::UsesOwnSettingsStore() { return false; }
int TTableView::ReadColumnWidth(const ShortStr&, int) { return -1; }
int TTableView::ReadFindColumn(const ShortStr&) { return -1; }
int TTableView::ReadSortColumn(const ShortStr&) { return -1; }
bool TTableView::ReadSortDescending(const ShortStr&) { return false; }
void TTableView::WriteColumnWidth(const ShortStr&, int, int) {}
void TTableView::WriteFindColumn(const ShortStr&, int) {}
void TTableView::WriteSortColumn(const ShortStr&, int) {}
void TTableView::WriteSortDescending(const ShortStr&, bool) {}

static void LoadFromOwnStore(TTableView* view, const ShortStr& store) {
  int desktop = GetSystemMetrics(SM_CXSCREEN);
  for (int c = kMaxUserColumns - 1; c >= 0; --c) {
    int width = view->ReadColumnWidth(store, c);
    // Zero and widths of at least the screen width leave the entry as it was, while a negative
    // width clears it. With a 1920 pixel screen, 2000 is ignored, 150 is stored and -7 becomes -1.
    if (width != 0 && width < desktop) view->UserWidths[size_t(c)] = width < 0 ? -1 : width;
  }
  view->FindColumn = std::max(0, view->ReadFindColumn(store));
  int sort = view->ReadSortColumn(store);
  view->SortColumn = sort < 0 ? -1 : sort;
  // The store is asked for a direction only when there is a sort column; otherwise the flag is
  // reset to false.
  view->SortDescending = view->SortColumn >= 0 && view->ReadSortDescending(store);
}

static void SaveToOwnStore(TTableView* view, const ShortStr& store) {
  // Unset columns are written too, as -1, so a width cleared by the user also replaces the stored
  // one.
  for (int c = 0; c < kMaxUserColumns; ++c) view->WriteColumnWidth(store, c, view->UserWidths[size_t(c)]);
  view->WriteFindColumn(store, view->FindColumn);
  view->WriteSortColumn(store, view->SortColumn);
  view->WriteSortDescending(store, view->SortDescending);
}

void TableViewLoadSettings(TTableView* view, const ShortStr& section) {
  if (section.Empty()) return;
  view->FullRepaint = true;  // the columns may change
  if (view->UsesOwnSettingsStore()) {
    LoadFromOwnStore(view, section);
    return;
  }
  ShortStr file = SettingsFileName();
  ShortStr widths = IniReadString(file, section, "ColsWid", "");
  ReadColumnWidthsText(widths.View(), GetSystemMetrics(SM_CXSCREEN), view->UserWidths);
  // A missing or negative find column falls back to the first column, 0.
  view->FindColumn = std::max(0, IniReadInt(file, section, "FindCol", 0));
  int sort = IniReadInt(file, section, "SortBy", -1);
  view->SortColumn = sort < 0 ? -1 : sort;
}

void TableViewSaveSettings(TTableView* view, const ShortStr& section) {
  if (section.Empty()) return;
  if (view->UsesOwnSettingsStore()) {
    SaveToOwnStore(view, section);
    return;
  }
  ShortStr file = SettingsFileName();
  IniWriteString(file, section, "ColsWid", ColumnWidthsText(view->UserWidths));
  IniWriteInt(file, section, "FindCol", view->FindColumn);
  IniWriteInt(file, section, "SortBy", view->SortColumn);
}
