// TViewingMachine: the window in which a user fills a blank. It is a blank
// editor whose text cannot be edited: the blank's fields, buttons and check
// boxes are its views with controls of their own (cells, buttons, check
// boxes); on opening it takes the archive's last record into the fields.
// TViewFrame holds it with its status bar.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blanks/archive/archive_record.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/viewer/viewer_host.h"
#include "core/value_buffer.h"

class TBlankCodeBinding;
class TFieldElementView;
class THintWindow;
class TScriptContext;
class TViewerCodeSite;
class TViewingMachine;

// The query every window hears: a view frame answers 777, a viewing machine 666.
inline constexpr UINT kMsgViewFrameQuery = 2029;
inline constexpr LRESULT kViewFrameAnswer = 777;
inline constexpr LRESULT kViewingMachineAnswer = 666;
// Posted to a viewing machine: ask whether to reload a changed source
// (only while it is marked changed), and open the blank again.
inline constexpr UINT kMsgAskReloadChanged = 2035;
// Posted: lParam 0 scrolls the current element into view, else the window
// lParam comes to the top. Sent: the current element's control takes the
// keyboard focus.
inline constexpr UINT kMsgScrollCurrent = 2036;
inline constexpr UINT kMsgFocusCurrent = 2037;
inline constexpr UINT kMsgViewerReopen = 2049;

class TViewFrame;

// What the viewing machine takes from the parts above it.
struct TViewerHooks {
    // The archive file of a name as the archive folders give it (an absolute
    // name as it stands); empty when there is none. With mayBeNew a name
    // no folder holds yet is given in the first archive folder, where
    // saving makes the file.
    std::string (*FindArchiveFile)(const std::string& name, bool mayBeNew) = nullptr;
    // Seams of the tests that watch the calculation and the saving of the
    // user's print settings; unbound, the viewer does its own.
    bool (*CalculateBlank)(TViewingMachine& viewer, bool prepareOnly) = nullptr;
    void (*SaveUserPrintSettings)(TViewingMachine& viewer) = nullptr;
    // The blank's archive window (shown) or its store operation at once.
    void (*ArchiveWindow)(TViewingMachine& viewer, const std::string& archiveFile, bool show) = nullptr;
    // The standard export of a filled blank after its export event.
    void (*ExportBlankReport)(TViewingMachine& viewer, const std::string& applicationWord) = nullptr;
    // The blank's own help (its file, the header's help file and topic, a
    // context); true when shown.
    bool (*ShowHelp)(const std::string& blankFile, const std::string& helpFile, std::uint16_t topic,
                     int context) = nullptr;
    // The blank's setup program run with the blank's title as its name.
    bool (*RunSetupProgram)(HWND owner, const std::string& program, const std::string& title) = nullptr;
    // The office suite (Calc and Writer) can be driven.
    bool (*OfficeSuiteAvailable)() = nullptr;
    // Word and Excel were found at start-up.
    bool (*WordAvailable)() = nullptr;
    bool (*ExcelAvailable)() = nullptr;
    // Menu-file entries and toolbar buttons that fire an event of the blank
    // shown: true when the command is one, with the event it names. The
    // viewer keeps such commands for itself and enables them while its
    // blank has that event.
    bool (*BlankEventCommand)(std::uint16_t command, std::string& event) = nullptr;
};
extern TViewerHooks ViewerHooks;

class TViewingMachine : public TBlankEditor, public TViewerHost {
public:
    TViewingMachine(TWindowBase* frame, std::uint32_t compilerOptions, bool compileOnly, const std::string& fileName,
                    bool calculateAtOnce);
    ~TViewingMachine() noexcept(false) override;

    bool ArchiveLinked = false;
    bool SourceChanged = false;
    bool FillFromArchive = true;
    bool CompileOnly = false;
    bool CalculateAtOnce = false;
    bool Calculating = false;
    bool Calculated = false;
    // The run of the opening (calculation or preparation) failed.
    bool OpeningRunFailed = false;
    std::uint32_t CompilerOptions = 0;
    // Where a compile-only viewer leaves whether the blank compiled.
    bool* CompileResult = nullptr;
    // Set while a recalculation reads the blank again: the program stays.
    bool Reloading = false;

    // ---- the blank's program (viewer_program.cpp)
    // Nil while none is loaded.
    TScriptContext* Program() const { return program_; }
    // Another program in place of the loaded one (which is disposed); one
    // not owned is left to its owner.
    void UseProgram(TScriptContext* program, bool owned);
    // Interpreted, or the compiled program file when the header says so
    // (compiled first when missing or older than its sources); compile-only
    // viewers compile and answer nil.
    TScriptContext* LoadProgram();
    // A compiler over the blank with the header's settings; its result.
    bool CompileBlankProgram(std::uint32_t flags);
    // Runs the program (full) or only hands the values over and takes the
    // outputs back (prepare only); false without a program.
    bool CalculateBlank(bool prepareOnly);
    // The first input whose cell holds a rejected text gets the focus and
    // the complaint; false then.
    bool ValidateFields();

    // ---- stops and walks
    // 0 the stop after the current element, 1 before it, 2 the first stop,
    // 3 the last; nil without a current element in the list.
    TBlankElement* StopElement(int direction);
    // Makes each stop current in turn from the first, then the old current
    // element again.
    template <class Action>
    void ForEachStop(Action action);
    void FillFromArchiveRecord(const TArchiveRecord& record);
    std::unique_ptr<TArchiveRecord> CollectArchiveRecord(const std::string& keyIdentifier);
    // Every stop commits its control and shows in that mode (1 showing).
    void RefreshElements(int mode);

    // ---- fields by key
    void RebuildFieldIndex(bool quiet);
    TFieldElementView* FieldIndexFind(const std::string& identifier, std::int32_t number);
    // The duplicates the last rebuild found, for the program's messages.
    std::vector<std::string> DuplicateKeys;

    // ---- the user's own settings (viewer_user_settings.cpp)
    // Print settings over the header's when the blank allows its own.
    void LoadUserPrintSettings();
    // The print settings kept as the user's own, when the blank allows them.
    void SaveUserPrintSettings();
    // The user's main font, when kept, replaces the header's; true then.
    bool LoadUserFont();

    // ---- the source saved meanwhile (viewer_source_change.cpp)
    // The blank editor saved a blank of this name (any folder): marked.
    void SourceSaved(const std::string& fileName);
    // The editor activated this viewer: unmarked and opened again.
    void SourceReloadRequest(const std::string& fileName);
    // While marked: unmarks and asks; Yes opens the blank again (true).
    bool AskReloadChanged();
    // Closes this frame and opens the file anew in a new frame at the same
    // place; the new frame, nil when none opened.
    TViewFrame* Reopen(bool refreshListCells);
    // Every input cell shows its field's value again and is redrawn.
    void RefreshListCells();

    // ---- the opening sequence after the window exists
    void Open();
    // The archive's last record into the fields; a damaged archive says so.
    void FillFromArchiveFile();

    // ---- blank editor
    const char* ClassName() override { return "LVTVIEWINGMACHINE"; }
    void FillClassInfo(WNDCLASSEXA& info) override;
    void AfterCreate() override;
    bool ReadBlankTemplate(const std::vector<std::uint8_t>& bytes, bool headerAndText, bool silent) override;
    bool Dispatch(TMessage& msg) override;
    // A blank's text is never edited here: it lies on the button face, as
    // the form's own cells do.
    COLORREF TextBackground() override { return GetSysColor(COLOR_BTNFACE); }
    // The blank's title on the viewer and its frame.
    bool UpdateCaption() override;
    void UpdateHover(TBlankElement* element);
    // Whether the hint may show: this viewer is active and the mouse is
    // still over the hovered element.
    bool HoverStillOnTarget();

    // ---- events, recalculation, keys, commands and timers (blank_events.cpp)
    // Without a program no event runs.
    bool EventRunning = false;
    bool Recalculating = false;
    bool TimerGuard = false;
    struct TViewerTimer {
        UINT_PTR Id = 0;
        std::string Event;
    };
    std::vector<TViewerTimer> Timers;

    bool FireEvent(const std::string& event, const std::string& argument, const std::string& second) override;
    bool KeyEvent(unsigned key, const std::string& field, const std::string& line) override;
    bool RunFieldFunction(TFieldElementView& field) override;
    bool HasEvent(const std::string& name);
    bool HasExportEvent(int kind);
    bool ExportEvent(int kind, const std::string& applicationWord);
    void RecalcCommand();
    void Recalculate(bool full);
    // Tab, Enter and Shift+Tab of the cells (2025, 2026).
    void MoveToStop(bool forward, bool enterKey);
    // A cell lost the focus with invalid input (2027): the low word of the
    // window that took it, the cell's element.
    void InvalidInputLeft(WPARAM focusedLowWord, TBlankElement* element);
    // The blank's "Timer:" events get their window timers.
    void StartTimers();
    void TimerFired(UINT_PTR id);
    // The output field shown at a cell of the blank (column and line from 1).
    TFieldElementView* FindOutputFieldAt(int column, int line);
    // Ctrl+click: the field's shown value edited; true when changed.
    bool EditOutputValue(TFieldElementView& field);
    void SaveToArchive(bool show);
    bool CanClose() override;
    // Computed afresh from the stops.
    bool StopsModified();
    void OpenArchive() override { SaveToArchive(true); }
    bool HostCommand(std::uint16_t command) override;
    bool HostCommandEnabled(std::uint16_t command) override;
    bool HandleCommand(std::uint16_t command) override;
    bool CommandEnabled(std::uint16_t command) override;
    void WMKeyDown(TMessage& msg) override;
    // The viewing machine's menu command set: the blank's editor and its actions.
    int ActionMenuSet() const override { return 2; }
    int BlankExtActionKind() const override { return 3; }
    void OnLButtonDown(TMessage& msg) override;
    // Page Up and Down, Home, End and the arrows move the caret over the
    // blank and scroll the view to it; the current element stays.
    bool PageKeys(unsigned key) override;
    // The caret line or column follows the scroll position.
    void OnVScroll(TMessage& msg) override;
    void OnHScroll(TMessage& msg) override;
    // After painting, the current cell's button is repainted (2038).
    void Paint(HDC dc, PAINTSTRUCT& paint) override;
    // Gaining the focus hands it to the current element's control and asks
    // about a source saved meanwhile.
    void OnSetFocus() override;
    // The current element moves to the stop unless the current one holds
    // invalid input (it complains and stays); the current one takes the
    // focus and is scrolled into view.
    void MoveCurrentTo(TBlankElement* stop);

    // ---- what the running program does to its blank (blank_script_access.cpp)
    void SetTitle(const std::string& text);
    bool FieldValueText(const std::string& identifier, std::int32_t number, std::string& text);
    bool AssignFieldValue(const std::string& identifier, std::int32_t number, const ValueBuffer& value,
                          ValueType type);
    // The first input field of that identifier (case matters) becomes current.
    void FocusField(const std::string& identifier);
    // A new element of the kind at (column, line) from the viewer's
    // factory (extra goes to buttons), appended; the text grows to reach
    // it. Nil for a kind the factory does not make. Nothing is redrawn.
    TBlankElement* AddElement(int kind, int column, int line, std::uint8_t extra);
    // Lines firstLine.. (from 1, lineCount of them) of the source blank
    // (this one when the file is empty) inserted copies times after line
    // afterLine, each copy's fields numbered from firstNumber on; input
    // fields come as output fields mirroring them. False when the source
    // cannot be read (blank_lines_copy.cpp).
    bool InsertBlankLines(const std::string& sourceFile, int firstLine, int lineCount, int firstNumber, int copies,
                          int afterLine);
    // The help the blank's header names; false without one.
    bool ShowBlankHelp(int context);
    void ShowHelp(bool ctrl) override;

    // ---- the setup program, the blank editor, the document font, the legal
    // reference and the suite and XML exports (viewer_commands.cpp)
    // True when the command is one of these (handled, or its state given).
    bool HandleOwnCommand(std::uint16_t command);
    bool OwnCommandEnabled(std::uint16_t command, bool& enabled);
    // The program's document font for the blank and every control.
    void UseDocumentFont();
    // The blank's title in the legal reference system; true when shown.
    bool OpenLegalReference();

    // Every field's cell text into its value.
    void CommitControls();
    // The messages of this part; false for others.
    bool DispatchEvents(TMessage& msg);
    // The page setup changed: the user's settings are written, and a blank
    // that recalculates on print settings does so (asked from the
    // preview: the user is told instead).
    void PageSettingsChanged(bool fromPreview) override;

    // ---- viewer host
    TUniversalEditor& HostEditor() override { return *this; }
    HFONT CellFont(bool bold) override;
    LOGFONTA CellLogFont(bool bold) override;
    void CellFocusChanged(bool) override { StatusChanged(); }
    void StatusChanged() override;

    // The child window the user last typed in, while it lives; on
    // activation it takes the focus back when no element took it.
    HWND FocusedChild() const;
    void RestoreFocusedChild();

private:
    static bool CellTextCommand(std::uint16_t command);
    // The command message sent on to the focused child; false without one.
    bool SendToFocusedChild(TMessage& msg);
    bool forwardingCommand_ = false;
    bool SameSource(const std::string& fileName) const;
    void AttachControls();
    HWND focusedChild_ = nullptr;
    UINT_PTR nextTimerId_ = 10000;
    void FocusStop(TBlankElement* element);

    TScriptContext* program_ = nullptr;
    bool ownsProgram_ = true;
    std::unique_ptr<TViewerCodeSite> codeSite_;
    std::unique_ptr<TBlankCodeBinding> codeBinding_;
    std::map<std::pair<std::string, std::int32_t>, TFieldElementView*> fieldIndex_;
    HFONT boldFont_ = nullptr;
    TBlankElement* hoverTarget_ = nullptr;
    THintWindow* hint_ = nullptr;
};

template <class Action>
void TViewingMachine::ForEachStop(Action action)
{
    TBlankElement* saved = CurrentElement;
    if (!saved)
        return;
    for (CurrentElement = StopElement(2); CurrentElement; CurrentElement = StopElement(0))
        action(*CurrentElement);
    CurrentElement = saved;
}

class TViewFrame : public TBlankEditorFrame {
public:
    // Compile-only frames compile the blank and close unseen.
    TViewFrame(TWindowBase* parent, const std::string& fileName, bool calculateAtOnce, bool compileOnly,
               std::uint32_t compilerOptions);
    TViewingMachine* Viewer() { return static_cast<TViewingMachine*>(Editor); }

    const char* ClassName() override { return "LVTVIEWFRAMEEX"; }
    // The universal editor's frame icon, not the blank editor's.
    void FillClassInfo(WNDCLASSEXA& info) override;
    bool Dispatch(TMessage& msg) override;
    // The source-changed mark, the current element's comment and details,
    // the overwrite mark of its cell and the blank's file.
    std::vector<TStatusPane> StatusPanes() override;
    // A filled blank is not its blank's editor: asked for the blank editor
    // of its file, it says no, so that "edit" opens the editor.
    LRESULT AnswerFileOpenQuery(WPARAM, const char*) override { return 0; }
};

// A frame for filling a blank in the parent (the MDI client), created;
// nil when the blank cannot be read. Without fillFromArchive the viewer
// does not take the archive's last record on opening.
TViewFrame* CreateForViewing(TWindowBase* parent, bool calculateAtOnce, const std::string& fileName,
                             bool fillFromArchive = true);
// The blank for filling in the main window; nil when it cannot be read.
TViewFrame* OpenBlankForFilling(const std::string& fileName);
// The viewing machine of a window that answers the frame query; nil otherwise.
TViewingMachine* ViewingMachineOfWindow(HWND window);
// The script-driven commands "RECALC", "PRINT" (parameters "name=value"),
// "CLOSE" and "REFRESH"; false for others and for parameters where none
// are allowed.
bool ViewerButtonCommand(TViewingMachine* viewer, const std::string& command,
                         const std::vector<std::string>* parameters);
// The event on a viewer that may be nil: empty argument, the text second.
bool FireViewerEvent(TViewingMachine* viewer, const std::string& event, const std::string& text);
// The blank editor's F9 and fill commands: a viewer over the editor's file
// beside the editor's frame.
int OpenViewerForEditor(TBlankEditor& editor, bool forFilling);
