// What the universal editor asks of the parts above it (the shell, the text
// editors and their find tools, printing): the popup and action menus, the
// environment plug-in's extension actions, help, find in files, the words
// and links under the caret with the services that open what they name,
// the syntax painter and printing. The program fills the table at start-up;
// an empty entry leaves its command disabled or its work undone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "reports/view_command_set.h"

class TUniversalEditor;

// What an extension action is told about the editor.
struct TEditorActionRecord {
    std::string DocumentPath;  // at most 255 characters
    std::int32_t Column = 0, Line = 0;
    std::string Second;
};

// The menu text of a link command: the format text (one "%s") with a blank
// and the name, when there is one, then a tab and the key.
std::string LinkItemText(std::uint16_t textId, const std::string& name, const char* key);

struct TEditorHooks {
    // The edit popup at a screen point.
    void (*Popup)(TUniversalEditor& editor, POINT screen) = nullptr;
    // The menu command set of the editor's window kind, active in the main
    // menu while the editor has the focus; nil for kinds without one.
    std::unique_ptr<TViewCommandSet> (*CreateActionMenu)(TUniversalEditor& editor) = nullptr;
    // The plug-in's items 1051-1060 of an action menu.
    void (*FillActionItems)(TViewCommandSet& set) = nullptr;
    // Operations 1-3 ask whether an action is there, 4-8 run one (8 with
    // the item number as value); the record is nullptr for 1 and 4.
    bool (*RunAction)(int operation, const TEditorActionRecord* record, int value) = nullptr;
    // Help: a topic (0 contents, -3 index), or the index searched for a word.
    void (*Help)(int context) = nullptr;
    void (*HelpOnWord)(const std::string& word) = nullptr;
    void (*FindInFiles)(const std::string& word) = nullptr;
    // Words and links of a line at a column (both from 1).
    bool (*QuotedStringAt)(const std::string& line, int column, std::string& text) = nullptr;
    bool (*LinkAtColumn)(const std::string& line, int column, std::string& file, std::string& routine) = nullptr;
    bool (*PlainWordAt)(const std::string& line, int column, std::string& word) = nullptr;
    // Opening what a link names: a file in the program's editor for its
    // kind or in the shell; a routine of a library source (ownDocument: the
    // link named no file and the document itself stands in); a typical
    // operation looked up in a library source; a file shown in the explorer.
    void (*OpenFile)(const std::string& name, bool inShell) = nullptr;
    void (*OpenRoutine)(const std::string& librarySource, const std::string& routine, bool ownDocument) = nullptr;
    void (*OpenOperation)(const std::string& word, const std::string& librarySource) = nullptr;
    void (*OpenInExplorer)(const std::string& path) = nullptr;
    // Draws a visible run of a line (count characters at x, y) with syntax
    // colours; false leaves it to plain drawing.
    bool (*PaintHighlighted)(TUniversalEditor& editor, HDC dc, int x, int y, const char* text, int count) = nullptr;
    void (*Print)(TUniversalEditor& editor, bool withDialog) = nullptr;
    void (*PrintPreview)(TUniversalEditor& editor) = nullptr;
};
extern TEditorHooks EditorHooks;
