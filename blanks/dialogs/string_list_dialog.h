// The string list dialog: the lines of a text-lines object in a one-column
// table of a selection dialog, edited in place (or through a row dialog
// when the cell editor cannot open), with rows added and deleted. Also the
// ";"-separated list editor that runs it.
#pragma once

#include <string>
#include <vector>

class TTextVariable;
class TWindowBase;

// The trimmed items of a ";"-separated list; an empty list has none, a
// closing ";" leaves an empty last item.
std::vector<std::string> SplitSemicolonList(const std::string& list);

// The row dialog: one line; new (title 22205) or edited (22204). True on OK.
bool StringRowDialog(TWindowBase* owner, bool append, std::string& line);

// How the dialog shows the lines and what it lets the user do with them.
struct TStringListOptions {
    std::string Label;  // above the list; none when empty
    int VisibleRows = 15;
    int Initial = 0;  // the row current at the start
    bool MayAdd = true, MayEdit = true, MayDelete = true;
    // The topic the dialog's help shows (its own help topic when empty).
    std::string HelpReference;
    // The column current at the start when the list has it (1 or more).
    int InitialColumn = 0;
};

// Runs the dialog over the lines; false when it could not be made. On OK
// confirmed is set and selected is the current row, else selected is -1;
// the answer is kept as the last dialog answer. Without the right to
// change lines, Enter chooses the current one.
bool RunStringListDialog(TWindowBase* owner, TTextVariable* lines, bool& confirmed, int& selected, int columnWidth,
                         const std::string& columnHeader, const std::string& caption,
                         const TStringListOptions& options = {});

// The ";"-separated list as lines of the dialog (header 15009, width 50,
// the caption without "&"); on OK the lines are joined with ";". True when
// confirmed.
bool EditSemicolonList(TWindowBase* owner, const std::string& caption, std::string& list);
