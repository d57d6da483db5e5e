// The program's own editor of typical-operations files (when the outside
// editor is not in use): the library editor's window with the commands of
// the operation at the caret line — F9 compiles it, 50011 runs it, Ctrl+Tab
// chooses an operation of the file, 1017 compiles the whole file, 1022
// exports the operation's program — and the source-text extension actions.
// Saving keeps the program's TipOpANSI option in step with the file's code
// page and reloads the program-wide list of operations.
#pragma once

#include <string>

#include "editors/lib_editor.h"

class TTypicalOperationsEditor : public TLibEditor {
public:
    TTypicalOperationsEditor(TWindowBase* parent, const std::string& fileName);

    bool HandleCommand(uint16_t command) override;
    bool CommandEnabled(uint16_t command) override;
    void WMKeyDown(TMessage& msg) override;
    void AfterSave() override;
    // The set of the text and typical-operation editors.
    int ActionMenuSet() const override { return 5; }
    bool OpenDialog(std::string& fileName, bool& windowsCodePage) override;
    bool SaveDialog(std::string& fileName, bool& windowsCodePage, bool& compiledLibrary) override;

private:
    // Saves a changed text first; false when that failed.
    bool SaveWhenModified();
    // The operation at the caret line; hasCode when it names a program file.
    bool OperationAtCaret(bool& hasCode);
};

class TTypicalOperationsEditorFrame : public TAntiWordFrame {
public:
    TTypicalOperationsEditorFrame(TWindowBase* parent, const std::string& fileName);
    const char* ClassName() override { return "TypicalOpsEditor"; }
    // Queries of the text windows' kind are answered as the file queries.
    LRESULT AnswerFileOpenQuery(WPARAM kind, const char* fileName) override;
};
