// The library editor: the text editor set up for script sources, library
// sources (".LVL") and source programs (".SRC"), in the Windows code page
// with every colouring class. F9 compiles a source program; Ctrl+Tab in a
// library chooses a routine and goes to it; a compiled library beside a
// saved library is written again with the new lines.
#pragma once

#include <memory>

#include "editors/anti_word.h"
#include "editors/routine_choice.h"
#include "reports/view_command_set.h"

// Commands of the library editor.
enum : uint16_t {
    cmCompileSource = 1012,
    cmChooseRoutine = 1013,
    cmExportProgramSet = 1022,
    cmFileOptions = 1025,
    cmCompileAndRun = 50011,
};

// What the library editor asks of the shell: compiling and running source
// programs. Filled at start-up; empty entries do nothing.
struct TLibEditorServices {
    bool (*CompileSource)(HWND owner, const std::string& file, const std::string& name) = nullptr;
    bool (*CompileAndRun)(HWND owner, const std::string& file, const std::string& name) = nullptr;
    // Checks every routine of a library file; success is told to the user.
    bool (*CheckLibrary)(HWND owner, const std::string& file) = nullptr;
    // The options dialog of a library or a source program; windowsCodePage
    // comes back from the options kept. False when cancelled.
    bool (*EditFileOptions)(HWND owner, bool sourceProgram, const std::string& file, bool& windowsCodePage) = nullptr;
    // The file's options keep it in code page 1251.
    bool (*InWindowsCodePage)(bool sourceProgram, const std::string& file) = nullptr;
    // The source-file dialog of the program; path gets the chosen file.
    bool (*ChooseSourceFile)(TWindowBase* owner, std::string& path) = nullptr;
};

// The code page of a script file: its options' when the shell tells them,
// else Windows.
bool ScriptFileInWindowsCodePage(bool sourceProgram, const std::string& file);
extern TLibEditorServices LibEditorServices;



class TLibEditor : public TAntiWord {
public:
    TLibEditor(TWindowBase* parent, bool sourceProgram, const std::string& title, const std::string& fileName);

    bool SourceProgram;
    std::string EditorTitle;

    bool HandleCommand(uint16_t command) override;
    bool CommandEnabled(uint16_t command) override;
    void WMKeyDown(TMessage& msg) override;
    // Alt with a key runs a source-text action bound to it first.
    bool Dispatch(TMessage& msg) override;
    // The source of the window's program: the editor's own lines.
    bool FormulaeLines(std::vector<std::string>& lines) override;
    void AfterSave() override;
    // Source programs choose among the script sources, libraries among the
    // library sources; the code page follows the chosen file's options.
    bool OpenDialog(std::string& fileName, bool& windowsCodePage) override;
    // A library may be saved in its compiled form.
    bool SaveDialog(std::string& fileName, bool& windowsCodePage, bool& compiledLibrary) override;
    void AfterLoad() override { UpdateCaption(); }
    void AfterCreate() override;
    // The main menu's command set: source programs 8 (with the compile
    // state), libraries 6.
    int ActionMenuSet() const override { return SourceProgram ? 8 : 6; }
    // The frame's title: the editor's title, " - " and the file's name.
    void UpdateCaption() override;
    // Command 1025: the file's options; a changed code page is saved (when
    // the user agrees) and the file read again in it.
    void EditFileOptions();

protected:
    // True when a source-text extension action took the key.
    bool RunActionShortcut(std::uint16_t key);

private:
    // The file name without its folder.
    std::string NamePart() const;
};

class TLibEditorFrame : public TAntiWordFrame {
public:
    TLibEditorFrame(TWindowBase* parent, bool sourceProgram, const std::string& title, const std::string& fileName);
    const char* ClassName() override { return "LibEditor"; }
    // Queries of the text windows' kind are answered as the file queries.
    LRESULT AnswerFileOpenQuery(WPARAM kind, const char* fileName) override;
};
