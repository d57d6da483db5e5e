// Table view over a row source, and the demo source.
#include "reports/row_source_view.h"

#include <cstdio>

#include "core/number_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"

// Shows a row source as a table: the view owns the source and passes on the base view's questions
// about sizes, kinds and cells. RowItems reads one row when it is asked for and turns it into a
// cell list. A replace starts from the shown text and goes back through WriteCell, where a source
// may refuse it. The title is held as a string, but the section only as a pointer, so its text
// must outlive the view. The demo source at the end keeps its rows in memory.
TRowSourceView::TRowSourceView(TWindowBase* parent, uint16_t style, std::unique_ptr<TRowSource> source,
                               std::string title, const char* section)
    : TTableView(parent, style), source_(std::move(source)), title_(std::move(title)), section_(section) {}

TStringValueNode* TRowSourceView::RowItems(int row) {
  std::vector<std::string> texts;
  std::vector<int32_t> values;
  int columns = source_->ColumnCount();
  if (row == kHeaderRow) {
    for (int c = 0; c < columns; ++c) {
      texts.push_back(source_->HeaderText(c));
      values.push_back(source_->HeaderValue(c));
    }
  } else {
    if (row < 0 || row >= source_->RowCount()) return nullptr;
    ++RowsRead;
    source_->ReadRow(row, texts, values);
  }
  // The texts decide the number of cells: missing values become 0 and surplus ones are dropped, so
  // values[i] below is always in range.
  values.resize(texts.size(), 0);
  TListNode* list = nullptr;
  // The index is tested before it is lowered, which lets an unsigned counter reach 0: three texts
  // are visited as 2, 1, 0.
  for (size_t i = texts.size(); i-- > 0;) {
    TListNode* next = NewStringValueNode(ShortStr(texts[i]), values[i], list);
    if (!next) break;
    list = next;
  }
  return static_cast<TStringValueNode*>(list);
}

int TRowSourceView::RowCount() { return source_->RowCount(); }
int TRowSourceView::ColumnCount() { return source_->ColumnCount(); }
uint8_t TRowSourceView::ColumnKind(int column) { return source_->ColumnKind(column); }
ShortStr TRowSourceView::GetTitle() { return ShortStr(title_); }
const char* TRowSourceView::SettingsSection() { return section_; }

bool TRowSourceView::CommandEnabled(uint16_t command) {
  if (command == cmReplace || command == cmPrint || command == cmPrintPreview || command == cmPrintNow) return true;
  return TTableView::CommandEnabled(command);
}

// False when the row is past the end, ReplaceInShort reports no replacement, or the source refuses
// the write; in these cases no repaint is requested.
bool TRowSourceView::ReplaceInCurrent(const ShortStr& find, const ShortStr& replace, bool ignoreCase) {
  if (CurRow >= RowCount()) return false;
  ShortStr cell = TableViewShownCellText(this, FindColumn, CurRow);
  if (!ReplaceInShort(cell, 255, find, replace, ignoreCase)) return false;
  if (!source_->WriteCell(FindColumn, CurRow, cell.Str())) return false;
  // A replace-all changes rows the current cell has left again.
  FullRepaint = true;
  TableViewInvalidate(this, false);
  return true;
}

// Reads the number from the shown text, so group characters must be stripped before the
// conversion. The second value is left untouched.
int TRowSourceView::NumericValue(int column, int row, double& first, double&) {
  if (row >= RowCount()) return 0;
  ShortStr text = TableViewShownCellText(this, column, row);
  StripGroupChars(text);
  return ShortToFloat(text, first) ? 1 : 0;
}

namespace {

// Each row is computed from its index alone, so the same count gives the same list again.
class DemoRowSource : public TRowSource {
 public:
  explicit DemoRowSource(int rows) {
    const char* what[] = {"Поступление материалов", "Оплата поставщику", "Выдача в подотчёт",
                          "Начисление зарплаты", "Продажа товаров", "Возврат аванса"};
    const char* who[] = {"ООО «Ромашка»", "Иванов И. И.", "АО «Север»", "Петрова А. С."};
    for (int i = 0; i < rows; ++i) {
      Row row;
      char number[16], date[16], sum[32];
      std::snprintf(number, sizeof number, "%d", i + 1);
      // Days stop at 28 so that the date exists in every month: index 27 gives 28.01, index 28
      // gives 01.02, and index 336 starts the year again.
      std::snprintf(date, sizeof date, "%02d.%02d.2026", 1 + i % 28, 1 + (i / 28) % 12);
      // Whole cents avoid rounding: index 0 gives 10000, shown as 100.00, and index 1 gives 17919,
      // shown as 179.19. The LL keeps the product from overflowing an int in long lists.
      long long cents = 10000 + (i * 7919LL) % 9000000;
      std::snprintf(sum, sizeof sum, "%lld.%02lld", cents / 100, cents % 100);
      row.cells = {number, date, Utf8ToAnsi(what[i % 6]), Utf8ToAnsi(who[i % 4]), sum};
      rows_.push_back(std::move(row));
    }
  }
  int RowCount() override { return int(rows_.size()); }
  int ColumnCount() override { return 5; }
  std::string HeaderText(int column) override {
    const char* names[] = {"№", "Дата", "Содержание", "Контрагент", "Сумма"};
    return Utf8ToAnsi(names[column]);
  }
  int32_t HeaderValue(int column) override {
    const int32_t widths[] = {6 | tcRight, 10 | tcCentre, 26 | tcStretch, 18, 14 | tcRight};
    return widths[column];
  }
  // The row is not checked here; RowItems tests it first. Blue goes by the row number (1, 5, 9 and
  // so on), not by the text of the cell.
  void ReadRow(int row, std::vector<std::string>& texts, std::vector<int32_t>& values) override {
    texts = rows_[size_t(row)].cells;
    values = {tcRight, tcCentre, 0, row % 4 == 1 ? tcBlue : 0, tcRight};
  }
  uint8_t ColumnKind(int column) override { return column == 4 ? 1 : column == 1 ? 2 : 0; }
  // The change lives in rows_ only and is gone with the source.
  bool WriteCell(int column, int row, const std::string& text) override {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return false;
    rows_[size_t(row)].cells[size_t(column)] = text;
    return true;
  }

 private:
  struct Row {
    std::vector<std::string> cells;
  };
  std::vector<Row> rows_;
};

}  // namespace

std::unique_ptr<TRowSource> MakeDemoRowSource(int rows) { return std::make_unique<DemoRowSource>(rows); }
