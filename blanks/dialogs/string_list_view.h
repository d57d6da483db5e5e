// The string list dialog's table: one column over the lines of a
// text-lines object, and its in-place editor.
#pragma once

#include <cstdint>
#include <string>

#include "reports/table_view.h"
#include "reports/view_cell_editor.h"

class TTextVariable;
class TWindowBase;

class TStringListView : public TTableView {
public:
    // width: the column's characters, at least 32.
    TStringListView(TWindowBase* parent, TTextVariable* lines, std::string header, int width);

    TTextVariable* Lines;  // not owned
    std::string Header;
    int Width;
    bool MayAdd = true, MayEdit = true, MayDelete = true;

    // What the user may do with the lines (all by default).
    void Allow(bool add, bool edit, bool remove);

    int RowCount() override;
    int ColumnCount() override { return 1; }
    TStringValueNode* RowItems(int row) override;
    bool CommandEnabled(std::uint16_t command) override;
    void DoCommand(std::uint16_t& command) override;

    // The line of the row (0-based) takes the text; a row past the end
    // appends one.
    void StoreLine(int row, const std::string& text);
    void DeleteLine(int row);
    // In place when the cell editor opens, else through the row dialog.
    void EditRow(bool append);
    bool EditInPlace(bool append);
    bool EditInDialog(bool append);
};

// The in-place editor of the list's one column: a text of at most 255
// characters.
class TStringListCellEditor : public TViewCellEditor {
public:
    explicit TStringListCellEditor(TStringListView* view);
    TStringListView* List;
    void BuildRecordEdit() override;
    bool OnViewCommand(std::uint16_t command) override;
    void AfterViewCommand(std::uint16_t command) override;
    void AfterStore() override;
};
