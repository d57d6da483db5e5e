// TBlankEditor: the developer's window over one blank file, a universal
// editor whose document is the blank (TBlankModel: header, page text with
// elements, formulae, events, tail) with the blank's own commands. The
// viewing machine derives from it.
//
// The file is read whole when the window opens; a writable editor keeps it
// open for writing (others may only read it) for its life, so a second
// editor of the blank opens it read-only. A save lets go of it for a moment
// to swap a complete new file in (see blank_file_store.h). A save that fails
// leaves the old file, tells the user and keeps the blank modified.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blanks/editor/exchange_options.h"
#include "blanks/editor/universal_editor.h"
#include "blanks/model/blank_model.h"

class TBlankEditor;
class TBlankFormulae;
class TFormulaeLink;

// Commands of the blank editor and the broadcasts it sends or answers.
enum : std::uint16_t {
    cmBlankParameters = 1001,
    cmBlankInsertElement = 1002,
    cmShowFormulae = 1005,
    cmGoToElement = 1008,
    cmCompilerSettings = 1009,
    cmCompileInViewer = 1012,
    cmBlankEvents = 1018,
    cmExportLibrarySet = 1022,
    cmRenameFields = 1024,
    cmBlankFileWritten = kCommandBlankFileWritten,   // lParam: the blank file path
    cmBlankListsChanged = 6678,
    cmCloseBlankEditor = 6679,   // lParam: the path of the blank whose editor closes
    cmBlankViewerActivated = 6680,
    cmDocumentFont = 14614,
    cmPageSettings = 45008,
    cmBlankExtActionFirst = 47450,
    cmBlankExtActionLast = 47500,
    cmFillInViewer = 50011,
    cmLegalReference = 50016,
    cmPageSettingsMenu = 65311,
};

// Load states.
enum : std::uint8_t { lsNotLoaded = 0, lsFailed = 1, lsLoaded = 3 };
// Results of opening the blank file.
enum : int { loWritable = 0, loFailed = 1, loReadOnly = 2 };
// What a viewer opener did.
enum : int { voNothing = 0, voOpened = 1, voActivated = 2 };

// What the blank editor takes from the parts above it.
struct TBlankEditorHooks {
    // Opens a viewer on the editor's blank file: for filling, or compile
    // only (F9). Answers voNothing, voOpened or voActivated (an open viewer
    // of the file was brought up instead).
    int (*OpenViewer)(TBlankEditor& editor, bool forFilling) = nullptr;
    // Runs the extension action bound to the command of the window kind
    // (the blank editor's, the blank view's) with the file's name part, the
    // section and the title.
    void (*RunExtAction)(HWND window, int kind, std::uint16_t command, const std::string& fileName, const std::string& section,
                         const std::string& title) = nullptr;
    // Runs a source-text extension action with the file and the caret place.
    void (*RunSourceTextAction)(HWND window, std::uint16_t command, const std::string& fileName, int line,
                                int column) = nullptr;
    // Posts to the window the extension action of the kind whose
    // accelerator is the key with the modifiers held now; false when none.
    bool (*RunShortcut)(HWND window, int kind, std::uint16_t key) = nullptr;
    // Opens the library source at the function (the field dialog's request).
    void (*OpenLibraryFunction)(const std::string& library, const std::string& function) = nullptr;
    // The program's blank options word (bit 11: ask about repeated output fields).
    std::uint32_t (*BlankOptions)() = nullptr;
    // Copies the blank's compiled program with its libraries into a folder
    // the user picks.
    bool (*ExportProgramSet)(TWindowBase* window, const std::string& blankFile) = nullptr;
    // A text exchange job of the format over the editor's document and the
    // file (opened in the stream mode); true when it ran and succeeded.
    bool (*RunTextExchange)(TBlankEditor& editor, const std::string& fileName, std::uint16_t mode, int format,
                            const TExchangeOptions& options) = nullptr;
};
extern TBlankEditorHooks BlankEditorHooks;

// The record of command 1008 (go to element).
struct TFindElementRecord {
    std::int32_t Value = 0;
    std::string Name;
    bool Found = false;  // the command's answer
};

class TBlankEditor : public TUniversalEditor {
public:
    // The viewer hands in its own element factory.
    TBlankEditor(TWindowBase* parent, const std::string& fileName, bool importMode = false,
                 std::unique_ptr<TFormElementFactory> factory = nullptr);

    TBlankModel& Blank;  // the document
    std::string TempCopy;  // the state to restore after F9, empty for none
    HANDLE Hold = INVALID_HANDLE_VALUE;  // the file, held open while writable
    bool ImportMode = false;
    bool SharedOpen = false;  // no load messages
    bool QuietLoad = false;   // no waiter while reading
    bool HeaderChanged = false;
    // The legal-reference link knows the blank's displayed title.
    bool HasLegalReference = false;
    std::uint8_t LoadState = lsNotLoaded;

    // ---- loading
    // Reads the file: loWritable, loReadOnly (the editor becomes read-only
    // and says so) or loFailed; a failure to read the blank is reported
    // unless SharedOpen.
    int LoadFromFile();
    // Holds the file open for writing, others only reading; false when it
    // cannot be had (read-only, or held by another editor).
    bool HoldFile();
    void ReleaseFile();
    // The file replaced by bytes under the editor's hold (see above).
    bool StoreFileBytes(const std::vector<std::uint8_t>& bytes, bool makeBackup);
    // Parses bytes into the blank; true when it was read.
    virtual bool ReadBlankTemplate(const std::vector<std::uint8_t>& bytes, bool headerAndText, bool silent);
    void ReportBlankLoadError();

    // ---- saving
    // Writes the blank as a complete new file swapped in for the old one
    // (the old one kept as .bak when asked); false when nothing was written.
    bool StoreToFile(bool makeBackup);
    // Check, hand over to Save As for NONAME.BLW, write, forget the
    // temporary copy and announce the file. False when nothing was saved.
    virtual bool Save(bool skipCheck);
    bool CommitAndSave();
    bool CheckRepeatedOutputFields();
    // Whether the blank (or its open formulae) has unsaved changes.
    bool BlankModified();
    // Writes a modified blank for a viewer, keeping one temporary copy of
    // the file as it was, then asks for the viewer.
    virtual bool RunInViewer(bool forFilling);
    void RunBlankExtAction(std::uint16_t command);
    // The extension actions of the window kind: the blank editor's (4); a
    // viewing machine shows the blank view's (3).
    virtual int BlankExtActionKind() const { return 4; }

    // ---- the formulae window (formulae_window.h)
    std::unique_ptr<TFormulaeLink> FormulaeWindow;
    void ShowFormulae();
    // The preview of the blank's pages with its own page setup and title,
    // from the second page when the blank leaves its first one out.
    void PrintPreview() override;
    // The window's text into the blank, its modified flag cleared.
    void TakeBackFormulae();
    // The window is going: a changed text comes back and marks the blank.
    void CloseFormulae(TBlankFormulae& formulae);
    // The formulae window of another kind goes; its lines when changed.
    void CloseFormulae(const std::vector<TTextLine>* changedLines);

    // ---- other files into the blank (blank_open_file.cpp)
    // Asks for a file and takes it in (command 24330).
    void OpenFile();
    // A Windows blank's contents under this header, a DOS blank converted
    // into a new blank file that this editor then edits, or any other file's
    // lines (after Save As gave a new name); then saved. False when nothing
    // came in.
    bool OpenFileNamed(const std::string& fileName);

    // ---- commands on the whole blank (blank_editor_commands.cpp)
    // A new name by edition and block; true when one was taken (the blank
    // is then marked modified, not yet written).
    bool SaveAs();
    // The first field (variable or expression), button or check box named
    // exactly so gets the caret; false when none.
    bool GoToElement(const TFindElementRecord& record);
    // Renumbers the indexed fields of the current field's row or column.
    void RenameFields();
    // keep: the editor's font stays, else the program's document font
    // returns; either way it becomes the header's font record. apply: the
    // change is shown and the blank counts as modified.
    void SetEditorFont(bool keep, bool apply);
    void EditPageSettings();
    // The blank parameters dialog over the header; true on OK.
    bool EditHeader();
    // The blank's own compile options in the compiler settings dialog.
    void EditCompilerSettings();
    // Called after the page settings changed; the viewer reloads.
    virtual void PageSettingsChanged(bool /*fromPreview*/) {}
    // The record of a go-to-element request while command 1008 runs.
    TFindElementRecord* PendingFind = nullptr;

    // ---- window
    const char* ClassName() override { return "LVTBLANKEDITOR"; }
    void AfterCreate() override;
    bool CanClose() override;
    bool HandleCommand(uint16_t command) override;
    bool CommandEnabled(uint16_t command) override;
    void WMKeyDown(TMessage& msg) override;
    // The blank editor's menu command set in the main menu.
    int ActionMenuSet() const override { return 3; }
    void SetModified(bool modified) override;
    std::string DocumentPath() override { return FileName; }
    // The blank's formulae; an empty section is the one empty line its
    // window shows.
    bool FormulaeLines(std::vector<std::string>& lines) override;
    int ChooseNewElementKind() override;
    std::unique_ptr<TPasteAdjuster> CreatePasteAdjuster() override;
    virtual bool UpdateCaption();
    bool FieldSelected();

    ~TBlankEditor() noexcept(false) override;
};

// The file name without its folder.
std::string NamePart(const std::string& path);
// "NONAME.BLW" is the name part of the path (case as the text has it).
bool IsNonameBlank(const std::string& path);
