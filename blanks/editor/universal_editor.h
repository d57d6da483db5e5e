// TUniversalEditor: the window every document view is built on. It shows
// fixed-pitch text lines (columns 1..255, lines from 1) with positioned
// elements laid over the same grid; the text flows around the elements. It
// keeps a caret, one selected element framed by the drag tracker, and four
// edit modes. The document itself (lines and elements) is a TDocumentModel.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blanks/editor/editor_hooks.h"
#include "blanks/editor/editor_scroller.h"
#include "blanks/editor/element_mask.h"
#include "blanks/editor/printed_element.h"
#include "blanks/editor/selection.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/model/document_model.h"
#include "ui/doc_window.h"
#include "ui/drag_tracker.h"
#include "ui/universal_editor.h"
#include "ui/view_commands.h"
#include "ui/window.h"

class THighlightScheme;

// Edit modes.
enum : uint8_t {
    emText = 1,       // caret in the text
    emMoveSize = 2,   // the current element is moved or sized
    emElement = 3,    // one element selected and framed
    emSelection = 4,  // a text selection is made or shown
};

// How CaretMeetsElement treats an element under the caret.
enum : int { csNormal = 0, csStepPast = 1, csSelect = 2 };

// Commands of the editor (WM_COMMAND) and its messages.
enum : uint16_t {
    cmElementProperties = 130,
    cmInsertElement = 131,
    cmOpenLink = 1016,
    cmOpenRoutine = 1019,
    cmShowInExplorer = 1020,
    cmOpenLinkInShell = 1023,
    cmOpenOperation = 1027,
    cmAction7 = 1040,
    cmAction4 = 1041,
    cmAction5 = 1042,
    cmAction6 = 1043,
    cmActionItemFirst = 1051,
    cmActionItemLast = 1060,
    cmDeleteElement = cmDeleteSelection,  // cut, copy and paste are the framework's
    cmSave = 24330,
    cmSaveChanged = 24333,
    cmSaveAs = 24334,
    cmDefaultFont = 45007,
    cmRepaintAll = 50666,
    cmPrintWithDialog = 65310,
};
inline constexpr UINT kCommandEnabledMessage = kMsgCommandEnabled;
inline constexpr UINT kGoToPositionMessage = WM_USER + 1028;
// wParam: the state the element frame is shown in (drag_tracker.h).
inline constexpr UINT kTrackerRequestMessage = WM_USER + 1015;
enum : WPARAM { gtLastLine = 1, gtThenPaste = 2, gtThenAction = 4 };

inline constexpr int kLastColumn = 255;
inline constexpr COLORREF kReadOnlyBackground = RGB(220, 220, 220);

// Bytes that end a word for word moves and whole-word searches.
const CharSet& EditorWordDelimiters();
// 1-based index of the pattern in the text, 0 when none. Without matchCase
// both are compared upper-cased (code page 1251); wholeWord wants word
// delimiters (or the text's ends) around a hit. Backwards finds the last.
int SearchText(const std::string& pattern, const std::string& text, bool forward, bool wholeWord, bool matchCase);
// Replace takes a selection as the find text only when it is the same
// byte for byte, or without matchCase with a-z folded (nothing else).
bool SameForReplace(const std::string& a, const std::string& b, bool matchCase);
// The registered message of the system find dialog.
UINT EditorFindReplaceMessage();
// The last word of the line starting at or before the column (from 1).
std::string WordAtOrBefore(const std::string& line, int column);

// Keys that type a character; the blank only when allowed.
bool IsTypingKey(unsigned key, bool allowBlank);

// The warning beep; tests replace it to count beeps.
extern std::function<void()> UniversalEditorBeep;

class TUniversalEditor : public TWindow, public IUniversalEditor {
public:
    explicit TUniversalEditor(TWindowBase* parent, std::unique_ptr<TFormElementFactory> factory = nullptr);
    // A descendant that keeps more of the document (the blank editor) hands
    // in its own model; the editor owns it.
    TUniversalEditor(TWindowBase* parent, std::unique_ptr<TDocumentModel> model);
    ~TUniversalEditor() noexcept(false) override;

private:
    std::unique_ptr<TDocumentModel> ownedDocument_;  // before Document: it is bound to it

public:
    TDocumentModel& Document;
    int32_t CaretColumn = 1, CaretLine = 1;
    int32_t CaretIndex = 1, IndexLine = 1;
    TBlankElement* CurrentElement = nullptr;
    uint8_t Mode = emText, PreviousMode = emText;
    bool ReadOnly = false, TextOnly = false, CaretInText = false;
    bool KeepInPageWidth = false, KeepInPageHeight = false;
    bool InsertMode = true, BeepEnabled = true;
    uint16_t LastKey = 0;  // 256 after a mouse button
    uint8_t TrackerState = dtsHidden;
    TSelection Selection;  // follows the caret; collapsed unless selecting
    bool ColumnBlock = false;       // selections are blocks, not streams
    bool ClipboardEnabled = true;
    // Elements under a paste in overwrite mode: 0 stay, 1 go when touched, 2 go when inside.
    uint8_t ElementOverwrite = 2;
    std::unique_ptr<TDragTracker> Tracker;
    HFONT EditorFont = nullptr;
    HCURSOR CrossCursor = nullptr;

    // ---- IUniversalEditor
    HWND EditorWindow() override { return HWnd; }
    DWORD EditorStyle() override { return Style; }
    void SetEditorStyle(DWORD style) override;
    int32_t LineCount() override { return static_cast<int32_t>(Document.Lines.size()); }
    void DrawLine(HDC dc, int32_t line) override { DrawTextLine(dc, line, nullptr, -1); }
    void MetricsChanged() override;
    int32_t LastShownLine() override;
    POINT PixelsOfTextPos(int32_t column, int32_t line) override;
    SIZE PixelsOfTextSize(int32_t columns, int32_t lines) override;
    std::string LineText(int32_t line) override;
    void TrimLineEnd(int32_t line, bool keepCaret) override;
    // The current element's handle margins widen the tracker's frame.
    IElementRenderer* ElementRenderer() override;
    // The page view's elements: the document's, drawn by their print
    // painting.
    int32_t PrintElementCount() override;
    IEditorElement* PrintElementAt(int32_t index) override;

    // The screen grid elements are drawn and placed in.
    const TCellMetrics& ScreenCellMetrics() const;
    // Draws with this font from now on (metrics measured again).
    void UseLogFont(const LOGFONTA& font);

    // A document that could not be loaded, unless silent: kind 1 a critical
    // error, 2 a write-protected file, any other an unknown error.
    void ReportLoadError(int kind, bool silent);

    // ---- the document mark and state (elements ask the document)
    bool FormatInfo(int& edition, int& versionIndex) const;
    virtual void SetModified(bool modified);

    // ---- framework window
    static constexpr const char* kClassName = "Universal Object Text Editor";
    const char* ClassName() override { return kClassName; }
    void FillClassInfo(WNDCLASSEXA& info) override;
    void AfterCreate() override;
    bool Dispatch(TMessage& msg) override;
    void OnVScroll(TMessage& msg) override;
    void OnHScroll(TMessage& msg) override;
    void OnSize(TMessage& msg) override;
    void Paint(HDC dc, PAINTSTRUCT& paint) override;

    // ---- geometry
    POINT PixelsToTextPos(int x, int y);
    TEditorScroller* EditorScroller() { return static_cast<TEditorScroller*>(Scroller); }
    void UpdateScroller();
    void ScrollToCaret(bool absolute);
    void ScrollElementIntoView(const TBlankElement& element);
    // The edge scroll while a button is held, the pointer in client pixels.
    void EdgeScroll(POINT pointer);

    // ---- text and mask
    const TElementMask& LineMask(int line);
    // Forget the cached mask after elements changed.
    void ElementsChanged() { maskLine_ = 0; }
    TTextLine* Line(int line);
    int LineEndColumn(int line);
    // The line as the screen shows it (blanks where elements are).
    TTextLine LineTextWithBlanks(int line);

    // ---- modes
    uint8_t SetMode(uint8_t mode);
    void RestoreMode() { std::swap(Mode, PreviousMode); }
    void ResetMode() { Mode = PreviousMode = emText; }

    // ---- caret
    // Answers false when the line does not exist.
    virtual bool SetCaret(int column, int line, bool absolute = false, int step = csNormal);
    virtual bool SetCaretAtIndex(int index, int line, bool absolute = false, int step = csNormal);
    void CaretMeetsElement(int column, int line, bool allow, int step, TBlankElement* element = nullptr);
    bool CaretAllowedAt(int column, int line, bool checkLine);
    void Beep();

    // ---- elements
    TBlankElement* ElementAt(int column, int line);
    void InsertElement(std::unique_ptr<TBlankElement> element);
    // Takes the element out; the caller owns it afterwards.
    std::unique_ptr<TBlankElement> DeleteElement(TBlankElement* element);
    void ApplyElementRect(TBlankElement* element, const RECT& rect, bool force, uint8_t newMode);
    void ElementsBottom(const TBlankElement* element);
    void SelectElement(TBlankElement* element);
    // Drops the selected element: text mode, the caret at (column, line).
    void LeaveElement(int column, int line);
    void RaiseLongestLine(int column);

    // ---- selection and clipboard (editor_clipboard.cpp)
    // The text lines of a copy end without a line end after the last one.
    virtual bool NoFinalLineEnd() { return false; }
    // The blank editor renames pasted fields; the plain editor keeps names.
    virtual std::unique_ptr<TPasteAdjuster> CreatePasteAdjuster() { return nullptr; }
    bool CopySelection(TBlankElement* element);
    // With copyFirst the selection goes to the clipboard first. False when
    // there was nothing to delete.
    bool DeleteSelection(bool copyFirst, TBlankElement* element);
    bool PasteClipboard();
    // The buffer onto the clipboard in the private format, CF_LOCALE and CF_TEXT.
    void CopyToClipboard();
    // The clipboard into the buffer: the private format, else Unicode text.
    // False when neither is there or the data are refused.
    bool PasteFromClipboard();
    void SelectAll();
    // Ends selecting; the inverted area is repainted and the rectangle
    // collapses to the caret.
    void RemoveSelection();
    // Starts selecting at the caret (keys and mouse).
    void BeginSelection();
    // The inverted area of the selection on the screen (nullptr when there
    // is none); the caller deletes it.
    HRGN SelectionRegion(const RECT& rect);
    // Repaints what changed between the old and the current selection.
    void SelectionMoved(const RECT& old, bool wasSelecting);

    // ---- commands, find, links, actions, help (editor_commands.cpp, editor_find.cpp)
    int HelpContext = 1008;
    uint16_t HighlightFlags = 0;  // 0 draws lines plainly
    // The colours of this window alone (the settings' sample); nullptr for the program's.
    const THighlightScheme* OwnHighlightScheme = nullptr;
    // The window kind's menu command set, and its popup in the main menu
    // while the set is active (the link items are named there).
    std::unique_ptr<TViewCommandSet> MenuSet;
    HMENU ActionMenu = nullptr;
    // The number of the window kind's menu command set; 0 for none.
    virtual int ActionMenuSet() const { return 0; }
    HWND FindDialog = nullptr;
    DWORD FindFlags = FR_DOWN | FR_MATCHCASE;
    char FindBuffer[256] = {};
    char ReplaceBuffer[256] = {};
    FINDREPLACEA FindRequest{};
    int SearchIndex = 1, SearchLine = 1;
    std::string FileName;       // the document's file; empty for none
    HWND StatusWindow = nullptr;  // the frame's status line, repainted on changes
    virtual std::string DocumentPath() { return FileName; }
    // The lines a document window compiles as its program; false when the
    // editor has none to give.
    virtual bool FormulaeLines(std::vector<std::string>&) { return false; }
    // False for commands the editor does not know (the framework routes them).
    virtual bool HandleCommand(uint16_t command);
    virtual bool CommandEnabled(uint16_t command);
    virtual void GoToPositionRequest(WPARAM flags, LPARAM position);
    void FillActionRecord(TEditorActionRecord& record);
    bool RunAction(int operation, bool withRecord, int value = 0);
    virtual void ShowHelp(bool ctrl);
    // The edit popup at a screen point.
    void ShowPopup(POINT screen)
    {
        if (EditorHooks.Popup)
            EditorHooks.Popup(*this, screen);
    }
    virtual void Print(bool withDialog);
    virtual void PrintPreview();
    std::string CaretLineText();
    std::string WordAtCaret();
    bool OpenLinkAtCaret(bool inShell);
    bool OpenRoutineAtCaret();
    bool OpenOperationAtCaret();
    void ResetEditorFont();
    void ShowFindDialog(bool replace);
    void OnFindMessage(FINDREPLACEA& request);
    bool FindNext(FINDREPLACEA& request, bool select, bool report);
    bool ReplaceNext(FINDREPLACEA& request, bool select, bool report);
    int ReplaceAll(FINDREPLACEA& request, bool select, bool report);
    // The hit as (index, line) or {0, 0}.
    POINT SearchInLine(const std::string& pattern, int line, bool forward, POINT position, bool wholeWord,
                     bool matchCase);
    void SelectFound(int index, int line, bool show, int length);

    // ---- keys and typing (editor_keys.cpp)
    bool KeyHandled = false;  // the next character message is swallowed
    bool ButtonDown = false;
    RECT KeyRect{};  // X, Y, W, H of the element moved or sized with the keys
    virtual void WMKeyDown(TMessage& msg);
    virtual void WMChar(TMessage& msg);
    virtual bool TextModeKeys(unsigned key);
    virtual bool ElementModeKeys(unsigned key);
    virtual bool MoveSizeModeKeys(unsigned key);
    virtual bool SelectModeKeys(unsigned key);
    virtual bool EditKeys(unsigned key);
    virtual bool PageKeys(unsigned key);
    bool TypeChar(char ch);
    virtual bool InsertTypedChar(char ch);
    virtual bool CheckRoomForChar(const std::string& /*line*/, char /*ch*/) { return true; }
    virtual bool AcceptLineText(const std::string& /*candidate*/, int /*line*/) { return true; }
    // Only with KeepInPageWidth: the line's end reaches limit.
    virtual bool LineFull(int limit);
    virtual int ChooseNewElementKind() { return 0; }
    // A new element of the chosen kind at the position, selected.
    virtual void InsertElementAt(int column, int line);
    void BeginKeyMoveSize(TBlankElement* element, uint8_t mode);
    // Leaves the current element towards 0 up, 1 down, 2 right, 3 left when
    // the caret may stand there.
    bool LeaveElementTowards(int direction);

    // ---- mouse (editor_mouse.cpp)
    bool GeometryChanged = false;  // a move or size is under way
    POINT GrabOffset{};            // the grab point inside a moved element
    void OnLButtonDown(TMessage& msg) override;
    virtual void WMLButtonUp(TMessage& msg);
    virtual void WMLButtonDblClk(TMessage& msg);
    virtual void WMMouseMove(TMessage& msg);
    virtual void WMMouseWheel(TMessage& msg);
    virtual void MouseButton(bool press, int x, int y);
    virtual void MouseMove(int x, int y);
    virtual void MouseDoubleClick(int x, int y);
    virtual void MoveSizeMouseButton(bool press, int x, int y);
    virtual void MoveSizeMouseMove(int x, int y);
    virtual void SelectMouseButton(bool press, int x, int y);
    virtual void SelectMouseMove(int x, int y);
    virtual void SelectDoubleClick(int x, int y);
    TBlankElement* ElementAtPixel(int x, int y, bool setCursor);
    // The text position a grab handle stands for while it is dragged.
    POINT PixelsToElementPos(int x, int y, int zone);
    // Ends a move or size with rect, or with the rubber frame when none.
    void EndMoveSize(const RECT* rect);
    void ApplyEditedRect(const RECT& rect, TBlankElement* element);
    // The element's properties dialog; a size it changed itself (a field
    // made narrower) has the area it covered before painted again.
    bool EditElementProperties(TBlankElement* element, TElementBounds& bounds);
    // The cursor for the pointer where it stands, when it is over the editor.
    void PointerCursorAgain();

    // ---- painting
    // Grey behind text the user cannot change.
    virtual COLORREF TextBackground() { return ReadOnly ? kReadOnlyBackground : GetSysColor(COLOR_WINDOW); }
    void DrawTextLine(HDC dc, int line, const TElementMask* mask, int length);
    void DrawLines(HDC dc, int from, int to, bool all);
    // first 0 repaints the window; last 0 runs to the end, -1 draws line first only.
    void RepaintLines(int first, int last, int length = -1);

protected:
    // The width the status line and the frame ask about change.
    virtual void StatusChanged()
    {
        if (StatusWindow)
            InvalidateRect(StatusWindow, nullptr, TRUE);
    }
    virtual void OnSetFocus();
    virtual void OnKillFocus();

private:
    bool keepView_ = false;  // the caret moves without scrolling the view
    class ScreenMetrics;
    void MakeFont();
    void MeasureMetrics(HDC dc);
    void PrepareDc(HDC dc);
    RECT TextArea();

    void ButtonHandler(bool press, int x, int y);
    void CaptureLoop();

    TElementMask mask_;
    POINT lastPointer_{};  // client pixels of the last mouse message
    RECT dragStart_{};  // the element's rectangle when the drag began
    int dragZone_ = -1;
    int maskLine_ = 0;
    std::unique_ptr<ScreenMetrics> screenMetrics_;
    class TrackerMargins;
    std::unique_ptr<TrackerMargins> trackerMargins_;
    // Kept while the page view lays out and draws: it asks again and again.
    std::vector<std::unique_ptr<TPrintedElement>> printedElements_;
};
