// TAntiWord: the universal editor turned into an editor of plain text
// files in the Windows or the DOS code page, with Open, Save (keeping the
// previous file as .bak) and Save as (also as a compiled library), and the
// question about unsaved changes. TAntiWordFrame holds it above a status
// line that adds the code page and the file name. The program's own text
// editors (library editor, typical operations, the settings' sample) are
// variants of this pair.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <memory>
#include <string>

#include "blanks/editor/uni_editor_frame.h"
#include "blanks/editor/universal_editor.h"
#include "editors/text_exchange.h"

// Commands of the text editor.
enum : uint16_t { cmOpenTextFile = 24330, cmSaveTextFile = 24333, cmSaveTextFileAs = 24334 };

// The system's open (open = true) or save dialog; tests answer it here.
using TextFileDialogRunner = bool (*)(OPENFILENAMEA& request, bool open);
extern TextFileDialogRunner RunTextFileDialog;
// The open or save dialog over text files ("Открыть файл"/"Сохранить файл",
// filters Windows text, DOS text, all files); the first filter means the
// Windows code page.
bool RunTextFileChooser(HWND owner, bool open, std::string& fileName, bool& windowsCodePage);
// The save dialog of a library: the text filters with "Закрытые
// библиотеки" (*.lvc) third, starting at the file's name without its
// extension; the third filter means the compiled form.
bool RunLibrarySaveChooser(HWND owner, std::string& fileName, bool& windowsCodePage, bool& compiledLibrary);

class TAntiWord : public TUniversalEditor {
public:
    TAntiWord(TWindowBase* parent, const std::string& fileName);

    // The first load needs the file (else the open dialog); false reads or
    // creates it without looking.
    bool MustExist = true;
    bool WindowsCodePage = false;
    std::unique_ptr<TTextExchange> Exchange;  // the last successful job

    // Appended operations.
    virtual bool OpenDialog(std::string& fileName, bool& windowsCodePage);
    virtual bool SaveDialog(std::string& fileName, bool& windowsCodePage, bool& compiledLibrary);
    virtual bool RunExchange(const std::string& fileName, int format);
    virtual void AfterLoad() {}
    virtual void AfterSave() {}
    // The frame's title after the file changed (a variant names its file).
    virtual void UpdateCaption() {}

    const char* ClassName() override { return "AntiWord"; }
    void AfterCreate() override;
    bool HandleCommand(uint16_t command) override;
    bool CommandEnabled(uint16_t command) override;
    bool CanClose() override;
    std::string DocumentPath() override { return FileName; }

    // The open dialog, then the chosen file; with closeOnCancel a cancelled
    // dialog closes the frame. True when a file was read.
    bool OpenFile(bool closeOnCancel);
    // The file on disk goes to .bak, then the lines are written.
    bool Save();
    bool SaveAs();
    // Reads the file again in its code page.
    bool Reload();
    // The read format of the editor's code page.
    int ReadFormat() const { return WindowsCodePage ? xfReadWindows : xfReadDos; }

protected:
    // Text mode at line 1, column 1, nothing selected, not modified.
    void ResetView();
};

class TAntiWordFrame : public TUniEditorFrame {
public:
    // value: what the opener hands the variant's editor.
    TAntiWordFrame(TWindowBase* parent, int value, const std::string& title, const std::string& fileName);

    const char* ClassName() override { return "AntiWordFrame"; }
    // The frame's panes, the filler replaced by " WIN "/" DOS " and the file name.
    std::vector<TStatusPane> StatusPanes() override;
    virtual TAntiWord* CreateTextEditor(const std::string& fileName, int value);

protected:
    // For variants: their constructor calls Attach with their own editor.
    struct TLater {};
    TAntiWordFrame(TWindowBase* parent, const std::string& title, TLater);
    void Attach(TAntiWord* editor);
};
