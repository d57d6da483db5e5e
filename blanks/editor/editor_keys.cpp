// The universal editor's keys: the handlers of the four modes, moving and
// sizing an element with the keys, and typing.
#include <algorithm>
#include <string>

#include "blanks/editor/element_shifts.h"
#include "blanks/editor/universal_editor.h"

namespace {

// Turns key presses and typed characters into edits, caret moves and changes of mode. WMKeyDown
// settles drags, Escape, actions and help first, then passes the key to the handler of the current
// Mode; the handlers lean on each other, and TextModeKeys asks EditKeys first and falls back on
// PageKeys. KeyHandled links the two messages of one key: when a key handler leaves it set,
// TypeChar drops the character that follows. Edits that add or remove a line must also shift the
// elements, so that Document.Lines and Document.Elements keep matching.
constexpr int kLastEnterLine = 16379;

// GetKeyState sets the high bit of a held key, which makes its signed result negative.
bool Held(int key) { return GetKeyState(key) < 0; }

bool IsMoveKey(unsigned key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END ||
           key == VK_PRIOR || key == VK_NEXT;
}

}  // namespace

const CharSet& EditorWordDelimiters()
{
    // Built once, at the first call, and shared by word moves and whole-word search.
    static const CharSet delimiters = [] {
        CharSet set;
        for (int c : {0, 10, 13, 96})
            set.Add(static_cast<char>(c));
        // The gaps between the ranges are deliberate members of words: "$", "%", the underscore,
        // digits and letters, and also codes above 126.
        for (auto [from, to] : {std::pair{32, 35}, {38, 47}, {58, 64}, {91, 94}, {123, 126}})
            for (int c = from; c <= to; ++c)
                set.Add(static_cast<char>(c));
        return set;
    }();
    return delimiters;
}

// Judges by the virtual key, before the character is known. SelectModeKeys uses it to decide
// whether typing takes the place of the selection, and allowBlank says whether the space bar
// counts.
bool IsTypingKey(unsigned key, bool allowBlank)
{
    // VK_PACKET and VK_PROCESSKEY carry characters typed through an input
    // method or sent as text (SendInput with Unicode characters).
    return (key >= 48 && key <= 57) || (key >= 65 && key <= 90) || (key >= 96 && key <= 111) ||
           (key >= 186 && key <= 191) || (key >= 192 && key <= 223) || key == VK_PACKET || key == VK_PROCESSKEY ||
           (allowBlank && key == 32);
}

void TUniversalEditor::WMKeyDown(TMessage& msg)
{
    const unsigned key = static_cast<unsigned>(msg.WParam);
    // While a mouse button is down no key reaches the mode handlers, so the text cannot change in
    // the middle of a drag. Escape alone acts, ending a changed move or sizing with the element's
    // own stored rectangle.
    if (ButtonDown) {
        KeyHandled = key == VK_ESCAPE;
        if (key == VK_ESCAPE && GeometryChanged && CurrentElement) {
            const TBlankElement& e = *CurrentElement;
            const RECT own{e.X, e.Y, e.X + e.Width, e.Y + e.Height};
            EndMoveSize(&own);
            GeometryChanged = false;
        }
        return;
    }
    if (key == VK_ESCAPE) {
        KeyHandled = true;
        return;
    }
    // Ctrl with the keypad's asterisk runs action 5, with Shift 6, and with Shift and Alt 7; Ctrl
    // and Alt without Shift do nothing.
    if (key == VK_MULTIPLY && Held(VK_CONTROL)) {
        const bool shift = Held(VK_SHIFT), alt = Held(VK_MENU);
        if (shift)
            RunAction(alt ? 7 : 6, true);
        else if (!alt)
            RunAction(5, true);
        return;
    }
    if (key == VK_F1) {
        ShowHelp(Held(VK_CONTROL));
        return;
    }
    LastKey = static_cast<uint16_t>(key);
    // The status line shows both lock states.
    if (key == VK_CAPITAL || key == VK_NUMLOCK)
        StatusChanged();
    switch (Mode) {
    case emText:
        // Shift with a move key starts a selection. BeginSelection comes before the key is carried
        // out, while the caret still stands at the old place.
        if (Held(VK_SHIFT) && ClipboardEnabled && IsMoveKey(key) && !CurrentElement) {
            BeginSelection();
            SelectModeKeys(key);
        } else {
            TextModeKeys(key);
        }
        break;
    case emMoveSize: MoveSizeModeKeys(key); break;
    case emElement: ElementModeKeys(key); break;
    case emSelection: SelectModeKeys(key); break;
    default: break;
    }
}

// Returns false just when the caret's line does not exist. The line is fetched after EditKeys has
// declined the key, because EditKeys can remove lines.
bool TUniversalEditor::TextModeKeys(unsigned key)
{
    if (EditKeys(key))
        return true;
    TTextLine* line = Line(CaretLine);
    if (!line)
        return false;
    switch (key) {
    case VK_BACK:
        // Backspace also sends a character message, which the flag makes TypeChar swallow.
        KeyHandled = true;
        if (ReadOnly)
            break;
        if (CaretIndex < 2) {
            if (CaretLine == 1) {
                Beep();
                break;
            }
            const int removed = CaretLine;
            TTextLine& previous = Document.Lines[static_cast<std::size_t>(removed - 2)];
            previous.TrimEnd();
            // Taken after trimming and before the text is appended, so it is the index of the
            // first joined character. "abc  " and "de" become "abcde" with the caret at index 4.
            const int join = previous.Length() + 1;
            previous.InsertText(previous.Length(), line->Text(), true);
            // The text had to be appended first, since line refers to the entry erased here.
            Document.Lines.erase(Document.Lines.begin() + (removed - 1));
            // The removed line's elements go up before those of the lines below. In the other
            // order the lower ones would arrive on the removed line and be moved a second time.
            ShiftElements(Document.Elements, CaretColumn, removed, skMoveAndStretch, -1, 0, removed, 0);
            ShiftElements(Document.Elements, 1, removed + 1, skMoveOnly, -1, 0, 0, 0);
            ElementsChanged();
            SetModified(true);
            SetCaretAtIndex(join, removed - 1);
            RepaintLines(removed - 1, 0);
        } else {
            // The caret moves first and its new CaretIndex names the character to delete: in "abc"
            // with the caret at index 3 it goes to 2 and "b" is removed.
            SetCaret(CaretColumn - 1, CaretLine);
            if (TTextLine* now = Line(CaretLine))
                now->DeleteText(CaretIndex - 1, 1);
            SetModified(true);
            RepaintLines(CaretLine, -1);
        }
        StatusChanged();
        break;
    case VK_TAB: {
        KeyHandled = true;
        // Tab stops stand at columns 1, 9, 17 and so on. From column 11 the offset is 2, so 6
        // blanks go in and the caret lands at 17. In a read-only document the caret moves without
        // inserting.
        const int offset = (CaretColumn - 1) % 8;
        if (!ReadOnly) {
            line->InsertText(CaretIndex - 1, std::string(static_cast<std::size_t>(8 - offset), ' '), true);
            SetModified(true);
            RepaintLines(CaretLine, -1);
        }
        SetCaret(CaretColumn - offset + 8, CaretLine);
        break;
    }
    case VK_RETURN:
        KeyHandled = true;
        if (ReadOnly)
            break;
        if (Held(VK_SHIFT)) {
            InsertElementAt(CaretColumn, CaretLine);
            break;
        }
        // Past this limit Enter is ignored without a beep.
        if (IndexLine > kLastEnterLine)
            break;
        // Compares with the line count after the split: a page of 60 lines that is already full
        // gives 60 < 61, and Enter is refused.
        if (KeepInPageHeight && Scroller && Scroller->YPage < LineCount() + 1) {
            Beep();
            break;
        }
        {
            const int at = CaretLine;
            // The caret may stand behind the line's end; the split is then at the end and the new
            // line is empty.
            const int split = std::min(CaretIndex - 1, line->Length());
            TTextLine tail(line->CopyRange(split, line->Length() - split));
            line->DeleteText(split, line->Length() - split);
            // The tail is copied and the old line cut before this insert, which can move the
            // stored lines and leave the line pointer stale. Offset at is the place right below
            // line number at.
            Document.Lines.insert(Document.Lines.begin() + at, std::move(tail));
            // The lower lines' elements move down first. Done the other way round, an element
            // pushed off the split line would already be on the next one and be shifted twice.
            ShiftElements(Document.Elements, 1, at + 1, skMoveOnly, 1, 0, 0, 0);
            ShiftElements(Document.Elements, CaretColumn, at, skMoveAndStretch, 1, 0, at, 0);
            ElementsChanged();
            RepaintLines(at, 0);
            SetModified(true);
            SetCaret(1, at + 1);
        }
        break;
    case VK_LEFT: SetCaret(CaretColumn - 1, CaretLine); break;
    case VK_RIGHT: SetCaret(CaretColumn + 1, CaretLine); break;
    case VK_UP: SetCaret(CaretColumn, CaretLine - 1); break;
    case VK_DOWN: SetCaret(CaretColumn, CaretLine + 1); break;
    case VK_INSERT:
        // Insert with Ctrl or Shift gets this far when EditKeys declined it, and must not switch
        // the typing mode.
        if (!Held(VK_SHIFT) && !Held(VK_CONTROL) && !Held(VK_MENU)) {
            InsertMode = !InsertMode;
            StatusChanged();
        }
        break;
    case VK_DELETE: {
        // Delete sends no character message, so a flag left set would swallow the next typed
        // character.
        KeyHandled = false;
        if (ReadOnly)
            break;
        // Trailing blanks go, but not those left of the caret.
        const std::string& text = line->Text();
        // A line of blanks gives npos, and adding 1 wraps it to 0. For "ab   " with the caret at
        // index 4 the maximum of 2 and 3 keeps "ab ", so the blank left of the caret stays.
        const std::size_t keep = std::max<std::size_t>(text.find_last_not_of(' ') + 1, CaretIndex - 1);
        if (keep < text.size())
            line->DeleteText(static_cast<int>(keep), static_cast<int>(text.size() - keep));
        if (CaretIndex <= line->Length()) {
            line->DeleteText(CaretIndex - 1, 1);
            SetModified(true);
            RepaintLines(CaretLine, -1);
            break;
        }
        // With no character at the caret, the next line is pulled up behind this one. That is
        // refused with a beep on the last line, and silently when an element starts on the next
        // line.
        const int next = CaretLine + 1;
        if (next > LineCount()) {
            Beep();
            break;
        }
        if (std::any_of(Document.Elements.begin(), Document.Elements.end(),
                        [&](const auto& e) { return e && e->Y == next; }))
            break;
        // The next line's text is copied over before its entry is erased, and elements then shift
        // in the same order as for Backspace.
        line->InsertText(line->Length(), Document.Lines[static_cast<std::size_t>(next - 1)].Text(), true);
        Document.Lines.erase(Document.Lines.begin() + (next - 1));
        ShiftElements(Document.Elements, CaretColumn, next, skMoveAndStretch, -1, 0, next, 0);
        ShiftElements(Document.Elements, 1, next + 1, skMoveOnly, -1, 0, 0, 0);
        ElementsChanged();
        SetModified(true);
        RepaintLines(std::max(CaretLine - 1, 1), 0);
        break;
    }
    default:
        // For an ordinary key the flag stays clear, so WMChar can insert the character; in a
        // read-only document it is dropped.
        KeyHandled = ReadOnly;
        PageKeys(key);
        break;
    }
    UpdateScroller();
    return true;
}

// Keys shared by the text, element and move-and-size modes. False hands the key back to the
// caller, which is how a plain arrow or a plain "Y" gets its usual meaning.
bool TUniversalEditor::EditKeys(unsigned key)
{
    const bool ctrl = Held(VK_CONTROL);
    switch (key) {
    case VK_END:
        if (CurrentElement)
            LeaveElement(CaretColumn, CaretLine);
        if (TTextLine* line = Line(CaretLine)) {
            // Trailing blanks are cut first, so the caret lands behind the last visible character.
            line->TrimEnd();
            SetCaret(LineEndColumn(CaretLine), CaretLine);
        }
        return true;
    case VK_HOME:
        if (CurrentElement)
            LeaveElement(CaretColumn, CaretLine);
        SetCaret(1, CaretLine, true);
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        if (!ctrl)
            return false;
        const TTextLine* line = Line(CaretLine);
        if (!line)
            return true;
        // The search takes an offset from 0, held to the line's end for a caret standing beyond
        // it. An edge equal to the caret's index means there is nowhere further to go, hence the
        // beep.
        const int edge = line->FindWordEdge(std::min(CaretIndex - 1, line->Length()), key == VK_LEFT,
                                            EditorWordDelimiters()) + 1;
        if (edge == CaretIndex)
            Beep();
        else
            SetCaretAtIndex(edge, CaretLine);
        return true;
    }
    case VK_INSERT:
        // Ctrl+Insert copies, Shift+Insert pastes.
        if (ReadOnly || ctrl == Held(VK_SHIFT))
            return false;
        // Exactly one of Ctrl and Shift is held here, so without Ctrl it must be Shift.
        if (ctrl)
            CopySelection(nullptr);
        else
            PasteClipboard();
        return true;
    case VK_OEM_COMMA:
        // Block or stream selections; with Shift, whether elements the
        // selection only touches belong to it.
        if (!ctrl || ReadOnly)
            return false;
        KeyHandled = true;
        if (Held(VK_SHIFT))
            Selection.PartlyCovered = !Selection.PartlyCovered;
        else
            ColumnBlock = !ColumnBlock;
        StatusChanged();
        return true;
    case 'Y':
    case 217: {
        if (!ctrl || ReadOnly)
            return false;
        KeyHandled = true;
        if (CurrentElement)
            return true;
        const int removed = CaretLine;
        // A document made of one empty line has nothing to remove.
        if (LineCount() > 1 || !Document.Lines.front().Empty()) {
            const bool wasLast = removed == LineCount();
            Document.Lines.erase(Document.Lines.begin() + (removed - 1));
            if (LineCount() <= 1)
                Document.PackLists();
            if (wasLast) {
                Beep();
                Document.Lines.emplace_back();
                if (CaretLine > LineCount())
                    --CaretLine;
            }
            if (!TextOnly)
                ShiftElements(Document.Elements, 1, removed + 1, skMoveOnly, -1, 0, 0, 0);
        }
        ElementsChanged();
        SetModified(true);
        RepaintLines(CaretLine, 0);
        SetCaret(1, CaretLine);
        return true;
    }
    default: return false;
    }
}

// Returns false for other keys and for an editor without a scroller. A page key leaves the current
// element and switches to the text mode.
bool TUniversalEditor::PageKeys(unsigned key)
{
    if ((key != VK_PRIOR && key != VK_NEXT) || !Scroller)
        return false;
    if (CurrentElement)
        LeaveElement(CaretColumn, CaretLine);
    SetMode(emText);
    // Page keys send no character, so the flag must not stay set for the next one typed.
    KeyHandled = false;
    const bool ctrl = Held(VK_CONTROL);
    // A page beyond the text's first or last line stops there with a beep.
    if (key == VK_PRIOR)
        ctrl ? SetCaret(1, 1, true) : SetCaret(CaretColumn, CaretLine - Scroller->YPage - 1, true);
    else
        ctrl ? SetCaret(1, CaretLine + Scroller->YRange + 1, true)
             : SetCaret(CaretColumn, CaretLine + Scroller->YPage + 1, true);
    return true;
}

// Handles keys while text is selected: they extend the selection, delete it, let typing replace
// it, or end it and act on the text. KeyHandled starts set, so a key ignored here types nothing.
bool TUniversalEditor::SelectModeKeys(unsigned key)
{
    KeyHandled = true;
    if (key == VK_SHIFT)
        return true;
    const bool shift = Held(VK_SHIFT);
    if (IsMoveKey(key) && shift) {
        Selection.MouseSelecting = false;
        Selection.Selecting = true;
        TextModeKeys(key);
        // A page key passes through PageKeys, which sets emText, so the selection mode is put
        // back.
        Mode = emSelection;
        return true;
    }
    // While the mouse is selecting, other keys are ignored.
    if (Selection.MouseSelecting)
        return true;
    const bool mayDelete = !Held(VK_CONTROL) && !ReadOnly;
    // The key then acts on the text at the caret.
    auto endSelecting = [&] {
        RemoveSelection();
        Mode = emText;
        // Cleared before TextModeKeys and not after, so that the value this handler sets, such as
        // true for Tab, stands for the character message.
        KeyHandled = false;
        return TextModeKeys(key);
    };
    if (shift) {
        if (key == VK_RETURN || key == VK_INSERT || key == VK_DELETE)
            return endSelecting();
        if (IsTypingKey(key, true)) {
            if (mayDelete)
                DeleteSelection(false, nullptr);
            return endSelecting();
        }
        return PageKeys(key);
    }
    // With Ctrl held or in a read-only document, a selection that is not empty stays and the key
    // does nothing.
    if (key == VK_BACK || key == VK_DELETE) {
        // Nothing selected (a click in the text leaves an empty selection
        // at the caret): the key deletes at the caret as in the text.
        if (mayDelete && DeleteSelection(false, nullptr)) {
            Selection.DeletedMark = true;
            RemoveSelection();
            Mode = emText;
        } else if (mayDelete || Selection.Empty()) {
            return endSelecting();
        }
        return true;
    }
    // A blank, Tab, Enter and the moves keep the selected text.
    if (key == VK_TAB || key == VK_RETURN || (key >= 32 && key <= 40))
        return endSelecting();
    // The selection must still exist here, because Ctrl+Insert copies it through EditKeys.
    if (key == VK_INSERT)
        return TextModeKeys(key);
    if (IsTypingKey(key, false)) {
        // The character that follows takes the selection's place.
        if (mayDelete)
            DeleteSelection(false, nullptr);
        return endSelecting();
    }
    return true;
}

// Handles keys while an element is current: Tab walks the elements, Enter edits or starts moving,
// arrows leave, Delete removes. The rest goes to PageKeys and then EditKeys.
bool TUniversalEditor::ElementModeKeys(unsigned key)
{
    KeyHandled = true;
    TBlankElement* element = CurrentElement;
    if (!element)
        return false;
    switch (key) {
    // Follows the order of the Elements list, backwards with Shift, and stops at either end
    // without wrapping round.
    case VK_TAB: {
        auto& list = Document.Elements;
        auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == element; });
        if (at == list.end())
            break;
        TBlankElement* next = nullptr;
        if (Held(VK_SHIFT)) {
            if (at != list.begin())
                next = std::prev(at)->get();
        } else if (std::next(at) != list.end()) {
            next = std::next(at)->get();
        }
        if (next && next != element) {
            CaretColumn = next->X;
            CaretLine = next->Y;
            CaretMeetsElement(next->X, next->Y, true, csSelect, next);
        }
        return true;
    }
    case VK_RETURN:
        if (ReadOnly)
            return true;
        if (Held(VK_SHIFT)) {
            BeginKeyMoveSize(element, emMoveSize);
        } else {
            TElementBounds bounds{};
            // The rectangle is built after the properties were edited, so it holds the new
            // position and size.
            if (EditElementProperties(element, bounds))
                ApplyElementRect(element, RECT{element->X, element->Y, element->X + element->Width,
                                               element->Y + element->Height},
                                 true, emElement);
        }
        return true;
    case VK_LEFT: LeaveElementTowards(3); return true;
    case VK_UP: LeaveElementTowards(0); return true;
    case VK_RIGHT: LeaveElementTowards(2); return true;
    case VK_DOWN: LeaveElementTowards(1); return true;
    case VK_INSERT: return TextModeKeys(key);
    case VK_DELETE:
        // With a modifier held or in a read-only document the element is kept and the key is
        // treated as in the text.
        if (Held(VK_SHIFT) || Held(VK_CONTROL) || Held(VK_MENU) || ReadOnly)
            return TextModeKeys(key);
        DeleteElement(element);  // the returned element is freed here
        return true;
    default: break;
    }
    return PageKeys(key) || EditKeys(key);
}

// Directions are 0 up, 1 down, 2 right and 3 left. NeighbourCell works on copies of the caret's
// position, so a refused cell leaves the caret and the element as they were.
bool TUniversalEditor::LeaveElementTowards(int direction)
{
    if (!CurrentElement)
        return false;
    int column = CaretColumn, line = CaretLine;
    CurrentElement->NeighbourCell(column, line, direction);
    if (!CaretAllowedAt(column, line, direction == 0 || direction == 1))
        return false;
    KeyHandled = false;
    LeaveElement(column, line);
    return true;
}

void TUniversalEditor::BeginKeyMoveSize(TBlankElement* element, uint8_t mode)
{
    SetMode(mode);
    KeyHandled = true;
    // KeyRect holds width and height in right and bottom, not edges. Each use as a real rectangle,
    // as for the tracker below, must add the position.
    KeyRect = RECT{element->X, element->Y, element->Width, element->Height};
    if (Tracker) {
        Tracker->SetBounds(RECT{element->X, element->Y, element->X + element->Width, element->Y + element->Height});
        if (HWnd && GetFocus() == HWnd && Tracker->State != dtsShown)
            Tracker->Show(nullptr, dtShow, nullptr);
    }
}

// Arrows move the frame and with Shift resize it. The changes collect in KeyRect and the tracker;
// the element itself is given the new rectangle when Enter applies it.
bool TUniversalEditor::MoveSizeModeKeys(unsigned key)
{
    KeyHandled = true;
    TBlankElement* element = CurrentElement;
    if (!element)
        return false;
    // The references write straight into KeyRect, where right and bottom mean width and height.
    LONG &x = KeyRect.left, &y = KeyRect.top, &w = KeyRect.right, &h = KeyRect.bottom;
    if (Held(VK_SHIFT)) {
        switch (key) {
        case VK_LEFT: if (w > element->MinWidth()) --w; break;
        case VK_UP: if (h > element->MinHeight()) --h; break;
        case VK_RIGHT: if (w < element->MaxWidth()) ++w; break;
        case VK_DOWN: if (h < element->MaxHeight()) ++h; break;
        default: break;
        }
    } else {
        switch (key) {
        case VK_RETURN: ApplyElementRect(element, RECT{x, y, x + w, y + h}, false, emElement); return true;
        // Columns and lines count from 1, so a move left or up stops there.
        case VK_LEFT: if (x > 1 && element->CanMoveHorizontally()) --x; break;
        case VK_UP: if (y > 1 && element->CanMoveVertically()) --y; break;
        case VK_RIGHT: if (element->CanMoveHorizontally()) ++x; break;
        case VK_DOWN: if (element->CanMoveVertically()) ++y; break;
        default: break;
        }
    }
    if (Tracker && HWnd) {
        // A visible tracker is hidden at its old bounds before it gets new ones and is then shown
        // again; a hidden one stays hidden.
        const bool shown = Tracker->State == dtsShown;
        if (shown)
            Tracker->Show(nullptr, dtHide, nullptr);
        Tracker->SetBounds(RECT{x, y, x + w, y + h});
        if (shown)
            Tracker->Show(nullptr, dtShow, nullptr);
    }
    PageKeys(key);
    EditKeys(key);
    return true;
}

void TUniversalEditor::InsertElementAt(int column, int line)
{
    if (TextOnly || CurrentElement)
        return;
    // A plain element (kind 0) would not survive the document file: the
    // plain editor inserts nothing.
    const int kind = ChooseNewElementKind();
    if (!IsStorableElementKind(kind)) {
        if (kind == kKindPlain)
            Beep();
        return;
    }
    // The factory may return no element, in which case nothing is inserted.
    std::unique_ptr<TBlankElement> element = Document.Factory().CreateElement(&Document, kind, 0);
    if (!element)
        return;
    // Placed before the insert, which takes over ownership and leaves this pointer empty.
    element->MoveTo(column, line);
    InsertElement(std::move(element));
}

void TUniversalEditor::WMChar(TMessage& msg)
{
    // AltGr arrives as Ctrl with Alt, so characters typed with it go on to the text. The codes
    // below are control characters: 4 is Ctrl+D, 5 Ctrl+E and 15 Ctrl+O.
    if (Held(VK_CONTROL) && !Held(VK_MENU)) {
        const bool shift = Held(VK_SHIFT);
        switch (msg.WParam) {
        case 4: shift ? OpenOperationAtCaret() : OpenRoutineAtCaret(); break;
        case 5:
            if (!shift)
                OpenLinkAtCaret(true);
            else if (EditorHooks.OpenInExplorer)
                EditorHooks.OpenInExplorer(DocumentPath());
            break;
        case 15: OpenLinkAtCaret(false); break;
        default: break;
        }
        msg.Result = 1;
        return;
    }
    if (ButtonDown || ReadOnly) {
        KeyHandled = false;
        return;
    }
    // The caret advances by one column when TypeChar reports success, and stays when the character
    // was dropped.
    if (TypeChar(static_cast<char>(msg.WParam)))
        SetCaret(CaretColumn + 1, CaretLine);
}

bool TUniversalEditor::TypeChar(char ch)
{
    // The flag drops one character, the one belonging to the key already carried out, and is then
    // cleared.
    if (KeyHandled) {
        KeyHandled = false;
        return false;
    }
    // Control characters never go into the text.
    if (static_cast<unsigned char>(ch) < 32)
        return false;
    const TTextLine* line = Line(CaretLine);
    if (!line)
        return false;
    // The limit is one column past the page width, the first column that no longer fits.
    if (CheckRoomForChar(line->Text().substr(0, 255), ch) && Scroller && LineFull(Scroller->XPage + 1)) {
        Beep();
        return false;
    }
    return InsertTypedChar(ch);
}

bool TUniversalEditor::InsertTypedChar(char ch)
{
    TTextLine* line = Line(CaretLine);
    if (!line)
        return false;
    // The old length is kept so that the repaint reaches the longer of the old and new text.
    const int at = CaretIndex - 1, oldLength = line->Length();
    std::string candidate = line->Text();
    // Builds the line as it would become, for AcceptLineText to judge before the real line is
    // touched. Typing "x" at offset 1 of "abc" gives "axbc" when inserting and "axc" when
    // overwriting; at the line's end both append.
    if (!InsertMode && at < static_cast<int>(candidate.size()))
        candidate.erase(static_cast<std::size_t>(at), 1);
    candidate.insert(std::min<std::size_t>(static_cast<std::size_t>(at), candidate.size()), 1, ch);
    if (AcceptLineText(candidate, CaretLine))
        line->InsertText(at, std::string(1, ch), InsertMode);
    RaiseLongestLine(LineEndColumn(CaretLine));
    RepaintLines(CaretLine, -1, std::max(oldLength, line->Length()));
    UpdateScroller();
    SetModified(true);
    return true;
}

bool TUniversalEditor::LineFull(int limit)
{
    if (!KeepInPageWidth)
        return false;
    const TTextLine* line = Line(CaretLine);
    const int length = line ? line->Length() : 0;
    // Inserting makes the line one character longer, so the column after the growth is tested;
    // overwriting tests the present length. A caret already at the limit counts as full too.
    const int end = LineMask(CaretLine).TextIndexToColumn(InsertMode ? length + 1 : length);
    return end >= limit || CaretColumn == limit;
}
