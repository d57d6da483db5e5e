// The universal editor's command table and enabled states, links under the
// caret, extension actions, help, the go-to request and printing.
#include <algorithm>
#include <string>

#include "blanks/editor/universal_editor.h"
#include "core/clipboard_stream.h"
#include "core/res_text.h"
#include "script/compiler/script_library.h"

// The editor's way to the rest of the program. The code here tests an entry before calling it, so
// an unset one merely leaves its command without effect.
TEditorHooks EditorHooks;

namespace {

constexpr std::uint16_t kTextOpenFileItem = 15174;
constexpr std::uint16_t kTextGoToDefinitionItem = 15263;
constexpr std::uint16_t kTextOpenInShellItem = 15324;
constexpr std::uint16_t kTextFindReferencesItem = 15381;

std::string SourceNameOf(const std::string& file)
{
    ShortStr source;
    LibrarySourceName(ShortStr(file), source);
    return std::string(source.View());
}

bool SourceExists(const std::string& file)
{
    return HasLibrarySource(ShortStr(file));
}

// Removes outer spaces, then one pair of angle brackets: "  <unit> " becomes "unit". Spaces inside
// the brackets stay, and a text of nothing but spaces becomes empty.
std::string Trimmed(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
        text = text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

// ----------------------------------------------------------------- words --

std::string TUniversalEditor::CaretLineText()
{
    // A caret on a line that does not exist gives an empty text. Longer lines are cut to 255
    // characters, so the word and link searches built on this see nothing beyond them.
    const TTextLine* line = Line(CaretLine);
    return line ? line->Text().substr(0, 255) : std::string();
}

std::string TUniversalEditor::WordAtCaret()
{
    return WordAtOrBefore(CaretLineText(), CaretIndex);
}

// The name in quotes around the caret, without blanks and angle brackets.
static std::string QuotedNameAtCaret(TUniversalEditor& editor)
{
    // An unset hook and a caret outside quotes both give an empty name, which the callers take as
    // no link.
    std::string text;
    if (!EditorHooks.QuotedStringAt || !EditorHooks.QuotedStringAt(editor.CaretLineText(), editor.CaretIndex, text))
        return {};
    return Trimmed(text);
}

bool TUniversalEditor::OpenLinkAtCaret(bool inShell)
{
    const std::string name = QuotedNameAtCaret(*this);
    if (name.empty() || !EditorHooks.OpenFile)
        return false;
    // The shell gets the name as it is written, while the editor gets the name of its source.
    EditorHooks.OpenFile(inShell ? name : SourceNameOf(name), inShell);
    return true;
}

bool TUniversalEditor::OpenRoutineAtCaret()
{
    std::string file, routine;
    if (!EditorHooks.LinkAtColumn || !EditorHooks.LinkAtColumn(CaretLineText(), CaretIndex, file, routine) ||
        !EditorHooks.OpenRoutine)
        return false;
    // A link without a file name means a routine in this very document, and the hook is told so.
    const bool own = file.empty();
    EditorHooks.OpenRoutine(SourceNameOf(own ? DocumentPath() : file), routine, own);
    return true;
}

bool TUniversalEditor::OpenOperationAtCaret()
{
    std::string word;
    if (!EditorHooks.PlainWordAt || !EditorHooks.PlainWordAt(CaretLineText(), CaretIndex, word) ||
        !EditorHooks.OpenOperation)
        return false;
    EditorHooks.OpenOperation(word, SourceNameOf(DocumentPath()));
    return true;
}

// --------------------------------------------------------------- actions --

void TUniversalEditor::FillActionRecord(TEditorActionRecord& record)
{
    record.DocumentPath = DocumentPath().substr(0, 255);
    record.Column = CaretColumn;
    record.Line = CaretLine;
    record.Second.clear();
}

// The record lives on this function's stack, so its pointer is valid only during the hook's call.
// HandleCommand passes operations 4 to 8 to carry something out; CommandEnabled passes 1 to 3 and
// takes the answer as the enabled state.
bool TUniversalEditor::RunAction(int operation, bool withRecord, int value)
{
    if (!EditorHooks.RunAction)
        return false;
    TEditorActionRecord record;
    FillActionRecord(record);
    return EditorHooks.RunAction(operation, withRecord ? &record : nullptr, value);
}

void TUniversalEditor::ShowHelp(bool ctrl)
{
    if (!ctrl) {
        if (EditorHooks.Help)
            EditorHooks.Help(HelpContext);
    } else if (EditorHooks.HelpOnWord) {
        EditorHooks.HelpOnWord(WordAtCaret());
    }
}

void TUniversalEditor::Print(bool withDialog)
{
    if (EditorHooks.Print)
        EditorHooks.Print(*this, withDialog);
}

void TUniversalEditor::PrintPreview()
{
    if (EditorHooks.PrintPreview)
        EditorHooks.PrintPreview(*this);
}

// ------------------------------------------------------------- go to ------

void TUniversalEditor::GoToPositionRequest(WPARAM flags, LPARAM position)
{
    int column = LOWORD(position), line = HIWORD(position);
    if (flags & gtLastLine) {
        column = 1;
        line = LineCount();
    } else if (line > 0 && column == 0) {
        column = 1;
    }
    if (column && line)
        SetCaret(column, line, true);
    // Posted rather than called, so both follow once this request is done; with both flags set,
    // the paste is queued ahead of the action.
    if (flags & gtThenPaste)
        PostMessageA(HWnd, WM_COMMAND, cmPaste, 0);
    if (flags & gtThenAction)
        PostMessageA(HWnd, WM_COMMAND, cmAction7, 0);
}

// -------------------------------------------------------------- commands --

// The element mode ends after a cut or a paste over a selection.
static void EndElementMode(TUniversalEditor& editor)
{
    editor.RestoreMode();
    // The mode restored above may itself be the element or selection mode, which must not outlive
    // the element or selection, so it is forced to text.
    if (editor.Mode == emElement || editor.Mode == emSelection)
        editor.Mode = emText;
    if (editor.Tracker && editor.Tracker->State == dtsShown)
        editor.Tracker->Show(nullptr, dtHide, nullptr);
    if (editor.HWnd) {
        // Setting the caret to its own position places it anew on the screen, and the cursor
        // message makes the window choose the mouse pointer for the new mode.
        editor.SetCaret(editor.CaretColumn, editor.CaretLine);
        ShowCaret(editor.HWnd);
        SendMessageA(editor.HWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(editor.HWnd), HTCLIENT);
    }
    editor.KeyHandled = false;
}

// The answer tells whether the command is known, not whether it did anything: a command refused in
// a read-only document still returns true. The current element is read once at the start, so a
// case that deletes must not go on using the old pointer.
bool TUniversalEditor::HandleCommand(uint16_t command)
{
    TBlankElement* element = CurrentElement;
    switch (command) {
    case cmElementProperties:
        if (!ReadOnly && element) {
            TElementBounds bounds{};
            if (EditElementProperties(element, bounds))
                ApplyEditedRect(RECT{element->X, element->Y, element->X + element->Width, element->Y + element->Height},
                                element);
        }
        return true;
    case cmInsertElement:
        if (!ReadOnly && !element) {
            // The selection is dropped and the text mode set first, so the new element starts from
            // a plain caret position.
            RemoveSelection();
            Mode = emText;
            InsertElementAt(CaretColumn, CaretLine);
        }
        return true;
    case cmSelectAll: SelectAll(); return true;
    case cmFindInFiles:
        if (EditorHooks.FindInFiles)
            EditorHooks.FindInFiles(WordAtCaret());
        return true;
    case cmOpenLink: OpenLinkAtCaret(false); return true;
    case cmOpenRoutine: OpenRoutineAtCaret(); return true;
    case cmShowInExplorer:
        if (EditorHooks.OpenInExplorer)
            EditorHooks.OpenInExplorer(DocumentPath());
        return true;
    case cmOpenLinkInShell: OpenLinkAtCaret(true); return true;
    case cmOpenOperation: OpenOperationAtCaret(); return true;
    case cmAction7: RunAction(7, true); return true;
    case cmAction4: RunAction(4, false); return true;
    case cmAction5: RunAction(5, true); return true;
    case cmAction6: RunAction(6, true); return true;
    case cmCut: {
        if (ReadOnly)
            return true;
        // The element's corner becomes the caret position, so that the caret shown again at the
        // end stands where the element was.
        if (element) {
            CaretColumn = element->X;
            CaretLine = element->Y;
        }
        DeleteSelection(true, element);
        CurrentElement = nullptr;
        // Messages already waiting are handled before the element mode ends. Their handlers run
        // inside this command, and the old element pointer is not used after them.
        MSG pending;
        while (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&pending);
            DispatchMessageA(&pending);
        }
        EndElementMode(*this);
        return true;
    }
    case cmCopy: CopySelection(element); return true;
    case cmPaste:
        if (ReadOnly)
            return true;
        // The selection is removed without copying it, since a copy would overwrite the clipboard
        // contents about to be pasted. The current element is read again because the deletion
        // clears it when it goes; an element still selected blocks the paste.
        if (Selection.Selecting) {
            EndElementMode(*this);
            DeleteSelection(false, element);
            element = CurrentElement;
        }
        if (!element)
            PasteClipboard();
        return true;
    case cmDeleteElement:
        if (!ReadOnly && element)
            DeleteElement(element);  // freed here
        return true;
    case cmFind: ShowFindDialog(false); return true;
    case cmReplace:
        if (!ReadOnly)
            ShowFindDialog(true);
        return true;
    case cmDefaultFont:
        // The font is reset only while the editor itself has the keyboard focus. The caret is then
        // set again at the same position, as its pixels depend on the font.
        if (!ReadOnly && HWnd && GetFocus() == HWnd) {
            ResetEditorFont();
            SetModified(true);
            SetCaret(CaretColumn, CaretLine);
        }
        return true;
    case cmRepaintAll:
        if (HWnd) {
            InvalidateRect(HWnd, nullptr, TRUE);
            UpdateWindow(HWnd);
        }
        return true;
    case cmPrintWithDialog: Print(true); return true;
    case cmPrintPreview: PrintPreview(); return true;
    case cmPrintNow: Print(false); return true;
    default:
        // A range of commands shares operation 8, with the zero-based place in the range as the
        // value: the third item sends 2.
        if (command < cmActionItemFirst || command > cmActionItemLast)
            return false;
        RunAction(8, true, command - cmActionItemFirst);
        return true;
    }
}

// With "Open%s", the name "a" and the key "Ctrl+O" the result is "Open a", a tab and "Ctrl+O". The
// tab puts the key in the menu's shortcut column. An empty name adds no space, and a text without
// "%s" gets the filling at its end.
std::string LinkItemText(std::uint16_t textId, const std::string& name, const char* key)
{
    std::string text(LoadResString(textId).View());
    const std::string filled = (name.empty() ? std::string() : " " + name) + "\t" + key;
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, filled);
    else
        text += filled;
    return text;
}

// The action menu's item for a command gets the text with the name and its key.
static void NameActionItem(TUniversalEditor& editor, uint16_t command, std::uint16_t textId, const std::string& name,
                           const char* key)
{
    if (!editor.ActionMenu)
        return;
    const std::string text = LinkItemText(textId, name, key);
    // The command serves both to find the item and as its new id, so the item still sends the same
    // command after the change.
    ModifyMenuA(editor.ActionMenu, command, MF_BYCOMMAND | MF_STRING, command, text.c_str());
}

// More than a query: for the link commands it also writes the name found at the caret into the
// action menu, and for cmAction4 it refills the action items. Call it when the menu state is
// needed, with the caret where the command would run.
bool TUniversalEditor::CommandEnabled(uint16_t command)
{
    const bool writable = !ReadOnly;
    const bool element = CurrentElement != nullptr;
    switch (command) {
    case cmElementProperties:
    case cmDeleteElement: return element && writable;
    case cmInsertElement: return !element && writable;
    case cmSelectAll:
    case cmFindInFiles:
    case cmShowInExplorer:
    case cmPrintWithDialog:
    case cmPrintPreview:
    case cmPrintNow: return true;
    case cmOpenLink:
    case cmOpenLinkInShell: {
        const std::string name = QuotedNameAtCaret(*this);
        if (name.empty())
            return false;
        NameActionItem(*this, command, command == cmOpenLink ? kTextOpenFileItem : kTextOpenInShellItem, name,
                       command == cmOpenLink ? "Ctrl+O" : "Ctrl+E");
        return true;
    }
    case cmOpenRoutine: {
        std::string file, routine;
        if (!EditorHooks.LinkAtColumn || !EditorHooks.LinkAtColumn(CaretLineText(), CaretIndex, file, routine))
            return false;
        // An empty file name stands for this document, as in OpenRoutineAtCaret. Without a source
        // to go to, the command stays disabled and its item keeps its text.
        if (!SourceExists(file.empty() ? DocumentPath() : file))
            return false;
        NameActionItem(*this, command, kTextGoToDefinitionItem, routine, "Ctrl+D");
        return true;
    }
    case cmOpenOperation: {
        std::string word;
        if (!EditorHooks.PlainWordAt || !EditorHooks.PlainWordAt(CaretLineText(), CaretIndex, word) ||
            !SourceExists(DocumentPath()))
            return false;
        NameActionItem(*this, command, kTextFindReferencesItem, word, "Ctrl+Shift+D");
        return true;
    }
    case cmAction4:
        if (MenuSet && EditorHooks.FillActionItems)
            EditorHooks.FillActionItems(*MenuSet);
        return RunAction(1, false);
    case cmAction5: return RunAction(2, true);
    case cmAction6: return RunAction(3, true);
    // The conditional binds last: selected text or a current element is needed first, and then the
    // document must be writable. Copying needs only the first part.
    case cmCut: return (!Selection.Empty() && Selection.Selecting) || element ? writable : false;
    case cmCopy: return (!Selection.Empty() && Selection.Selecting) || element;
    case cmPaste:
        // Windows derives CF_TEXT and CF_UNICODETEXT from each other, so this test agrees with
        // PasteFromClipboard, which looks for the Unicode form.
        return writable && !element &&
               ((Selection.ClipFormat && ClipboardHasFormat(Selection.ClipFormat)) || ClipboardHasFormat(CF_TEXT));
    case cmFind: return !element;
    case cmReplace: return !element && writable;
    case cmSave:
    case cmSaveAs: return writable;
    case cmSaveChanged: return Document.Modified && writable;
    default: return false;
    }
}
