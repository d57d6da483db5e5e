// The viewing machine's interactive side: the blank's events, keys and
// clicks, recalculation and the check of the inputs before it, moving
// between the stops, timers, the viewer's commands and closing.
#include <windowsx.h>

#include <algorithm>

#include "blanks/code/blank_code_exchange.h"
#include "blanks/code/library_routine_call.h"
#include "blanks/elements/blank_event.h"
#include "blanks/viewer/blank_events.h"
#include "blanks/viewer/blank_table_export.h"
#include "blanks/viewer/blank_printing.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/lexer.h"
#include "script/runtime/system_variables.h"
#include "ui/dialog.h"
#include "ui/input_fields.h"
#include "ui/accel_key.h"

// Drives a viewed blank from window messages, commands and timers. DispatchEvents passes cell
// messages to the moves between stops, timer ticks to TimerFired and menu commands to
// HandleCommand, which starts recalculation, printing, export and archiving. FireEvent runs the
// blank's event handlers and RunFieldFunction the function of one field; both set CurrentElement
// aside during the call, so that the called code can pick another. Flags such as Busy,
// EventRunning and Recalculating turn away work that arrives while messages are pumped in the
// middle of a run. ViewerExportRequested carries a handler's answer from the script services to
// ExportEvent.
bool ViewerExportRequested = false;

namespace {

constexpr std::uint16_t kTextEditOutputTitle = 10980, kTextEditOutputLabel = 10981, kTextSaveToArchive = 10982,
                        kTextArchiveUnloadable = 10203, kTextRecalcForPrintSettings = 10448;
constexpr UINT_PTR kHintTimer = 666;
constexpr UINT kMsgAutoCheckBox = 3;
constexpr LRESULT kHelpShownAnswer = 0xFFF3;
constexpr std::uint16_t kCmLegalReference = 50016;

// Strips spaces but not tabs, and text of spaces alone gives an empty string. For "  AB " the
// first letter is at 2 and the last at 3, so 3 - 2 + 1 = 2 characters are taken.
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A hook that is not installed counts as an unavailable application.
bool WordAvailable() { return ViewerHooks.WordAvailable && ViewerHooks.WordAvailable(); }
bool ExcelAvailable() { return ViewerHooks.ExcelAvailable && ViewerHooks.ExcelAvailable(); }
bool PrintProgramEnabled() { return PrintProgramHooks.Enabled && PrintProgramHooks.Enabled(); }

// Input fields that are stops, charts, check boxes and the blank file's
// buttons survive a recalculation; everything else is read again.
bool KeptOnRecalculation(const TBlankElement& element)
{
    // Recalculate asks this about the elements on the blank and again about those just read, and
    // pairs the two by order. The answer must therefore rest on properties that both have alike.
    if (auto* field = dynamic_cast<const TFieldElement*>(&element))
        return field->FieldKind == kFieldInput && field->EditorStop;
    if (auto* button = dynamic_cast<const TButtonElementView*>(&element))
        return !button->AddedAtRunTime;
    return element.Kind == kKindCheckbox || element.Kind == kKindChart;
}

// Carries the 16 bits to look for into the enumeration and the full handle back; Found stays null
// when no child matches.
struct TChildSearch {
    WPARAM LowWord;
    HWND Found;
};
BOOL CALLBACK FindChildByLowWord(HWND child, LPARAM data)
{
    auto* search = reinterpret_cast<TChildSearch*>(data);
    // Two handles could share their low 16 bits; the first one enumerated wins, because FALSE ends
    // the search.
    if ((reinterpret_cast<UINT_PTR>(child) & 0xFFFF) != search->LowWord)
        return TRUE;
    search->Found = child;
    return FALSE;
}

// One input field of at most 255 characters, 32 columns wide.
class TOutputValueDialog : public TDialog {
public:
    TOutputValueDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                       std::uint8_t barKind, std::string& value)
        : TDialog(parent, templateName, width, height, title, barKind), Value(value)
    {
    }
    // Refers to the caller's string, which must outlive the dialog. It is written in Ok, so
    // cancelling leaves it unchanged.
    std::string& Value;
    TInputField* Field = nullptr;

    bool BuildControls() override
    {
        Field = new (std::nothrow) TInputField(this, 12, 1, 32, 1, 255);
        return Field && AddControlEx(Field, ResText(kTextEditOutputLabel).c_str(), true, 0, false) &&
               AddStandardButtons(sbOk | sbCancel);
    }
    void SetupControls() override
    {
        TDialog::SetupControls();
        if (Field && Field->HWnd)
            SetWindowTextA(Field->HWnd, Value.c_str());
    }
    void Ok(TMessage& msg) override
    {
        if (Field && Field->HWnd) {
            // Room for the 255 characters the field accepts and the closing zero.
            char buffer[256] = {};
            GetWindowTextA(Field->HWnd, buffer, sizeof buffer);
            Value = buffer;
        }
        TDialog::Ok(msg);
    }
};

}  // namespace

// ------------------------------------------------------------------ events --

void TViewingMachine::CommitControls()
{
    // FireEvent calls this before compiling the blank's code, so that text still being typed in a
    // cell is taken into account.
    for (const auto& element : Document.Elements)
        if (auto* field = AsFieldView(element.get()))
            field->CommitControl();
}

bool TViewingMachine::HasEvent(const std::string& name) { return FindBlankEvent(name, Blank.Events) != nullptr; }

// Answers false without side effects when the blank has no such event or no program. Otherwise the
// order is fixed: commit the cells, compile, recalculate if asked, call the handler, and then take
// its results back.
bool TViewingMachine::FireEvent(const std::string& name, const std::string& argument, const std::string& second)
{
    TBlankEvent* event = FindBlankEvent(name, Blank.Events);
    if (!event || !Program())
        return false;
    EventRunning = true;
    // Reread alone commits and compiles but takes nothing back afterwards. Refresh does all three,
    // and Reload adds a recalculation only together with Refresh.
    const bool declare = (event->Options & (kEventRefresh | kEventReread)) != 0;
    const bool reload = (event->Options & kEventRefresh) && (event->Options & kEventReload);
    const bool takeBack = (event->Options & kEventRefresh) != 0;
    if (declare)
        CommitControls();
    TBlankElement* remembered = nullptr;
    if (CurrentElement) {
        // A recalculation destroys the elements that are not kept, so a pointer to one of those
        // must not be remembered.
        remembered = KeptOnRecalculation(*CurrentElement) ? CurrentElement : nullptr;
        CurrentElement = nullptr;
    }
    if (declare)
        CompileBlankCode(Program());
    if (reload) {
        Recalculate(false);
        RedrawWindow(HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    const bool handled = CallLibraryFunctionArgs(Program(), name, argument, second, event->Library, event->Function,
                                                 event->CompiledHandler);
    if (handled) {
        if (takeBack)
            CompileBlankCodeNoLib(Program());
        UpdateScroller();
        // A handler that made another element current has its choice respected; the remembered one
        // fills the gap otherwise.
        if (!CurrentElement)
            CurrentElement = remembered;
        RefreshElements(1);
        if (CurrentElement)
            if (TElementView* view = AsElementView(CurrentElement))
                view->TakeFocus();
    }
    EventRunning = false;
    InvalidateRect(HWnd, nullptr, TRUE);
    UpdateWindow(HWnd);
    return handled;
}

// Answers true only when the call was made, the function answered true and the field accepted the
// result. The field's own text is committed before the Busy test, so that happens even when the
// call is then refused.
bool TViewingMachine::RunFieldFunction(TFieldElementView& field)
{
    const ValueType type = field.FieldValueType();
    ValueBuffer argument;
    if (field.Value) {
        field.CommitControl();
        ValueType stored = type;
        field.Value->GetValue(argument, stored);
    }
    if (Busy || !Program())
        return false;
    // While this is set, TimerFired drops its ticks, CanClose refuses and a second field function
    // is turned away.
    Busy = true;
    TBlankElement* remembered = CurrentElement;
    if (CurrentElement) {
        // Asked whether it may be left; the call runs either way.
        if (TFieldElementView* current = AsFieldView(CurrentElement))
            current->EntryValid();
        CurrentElement = nullptr;
    }
    const bool refresh = FieldRefresh(field);
    if (refresh || FieldReread(field))
        CompileBlankCode(Program());
    // Recalculate has to see a null CurrentElement here; otherwise it would move the focus to the
    // viewer window first.
    if (refresh && FieldReload(field)) {
        Recalculate(false);
        RedrawWindow(HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    bool answer = false;
    const bool called = CallFieldLibraryFunction(Program(), argument, type, answer, field.Library, field.Function,
                                                 field.FieldName(), static_cast<TDataBlock*>(field.CallContext));
    // The buffer that held the field's value is also the one the answer is taken from. The second
    // argument tells the field whether the function left the current element unset.
    const bool taken = called && answer && field.TakeFunctionAnswer(argument, CurrentElement == nullptr);
    if (taken && refresh)
        CompileBlankCodeNoLib(Program());
    UpdateScroller();
    RefreshElements(1);
    if (!CurrentElement)
        CurrentElement = remembered;
    if (CurrentElement)
        if (TElementView* view = AsElementView(CurrentElement))
            view->TakeFocus();
    Busy = false;
    InvalidateRect(HWnd, nullptr, TRUE);
    return taken;
}

// The text travels as the event's second argument and the first stays empty. A null viewer gives
// false.
bool FireViewerEvent(TViewingMachine* viewer, const std::string& event, const std::string& text)
{
    return viewer && viewer->FireEvent(event, "", text);
}

bool TViewingMachine::KeyEvent(unsigned key, const std::string& field, const std::string& line)
{
    // An empty name means that this key combination has no event, so no lookup is made.
    const ShortStr name = KeyEventName(static_cast<int>(key), KeyHeld(VK_CONTROL), KeyHeld(VK_SHIFT));
    return !name.Empty() && FireEvent(name.Str(), field, line);
}

bool TViewingMachine::HasExportEvent(int kind) { return HasEvent(ExportEventName(kind).Str()); }

// True means that the blank has its own export event, whatever the handler did, and the caller
// then leaves out its built-in export.
bool TViewingMachine::ExportEvent(int kind, const std::string& applicationWord)
{
    if (!HasExportEvent(kind))
        return false;
    // Cleared first, so that a request left from an earlier run does not count; only the handler
    // called next can set it for the test below.
    ViewerExportRequested = false;
    FireEvent(ExportEventName(kind).Str(), "", applicationWord);
    if (ViewerExportRequested) {
        // Cleared before the hook runs, so scripts started by the export do not find the old
        // request.
        ViewerExportRequested = false;
        if (ViewerHooks.ExportBlankReport)
            ViewerHooks.ExportBlankReport(*this, applicationWord);
    }
    return true;
}

// ----------------------------------------------------------- recalculation --

void TViewingMachine::RecalcCommand()
{
    // A full recalculation starts only from fields that pass validation; the calls made for events
    // skip this check.
    if (ValidateFields())
        Recalculate(true);
}

// Reads the blank file again, puts the kept elements into the new list and calculates. The kept
// objects are moved by pointer and keep their addresses, which is why the remembered element can
// become current again.
void TViewingMachine::Recalculate(bool full)
{
    // Code run by the calculation can ask for another one; starting it would empty the element
    // list under the outer call.
    if (Recalculating)
        return;
    Recalculating = true;
    TBlankElement* remembered = nullptr;
    if (CurrentElement) {
        remembered = KeptOnRecalculation(*CurrentElement) ? CurrentElement : nullptr;
        CurrentElement = nullptr;
        SetFocus(HWnd);  // a cell losing the focus commits its text
    }
    // What survives is kept aside; the file's text lines and the other
    // elements are read again, and the kept ones take their places.
    std::vector<std::unique_ptr<TBlankElement>> kept;
    // Moving leaves null entries in the list, so it has to be cleared before anything walks it.
    for (auto& element : Document.Elements)
        if (element && KeptOnRecalculation(*element))
            kept.push_back(std::move(element));
    Document.Elements.clear();
    RebuildFieldIndex(true);
    std::vector<std::uint8_t> bytes;
    // The template is parsed only if the file could be read; either failure leads to the branches
    // for an unread blank.
    const bool reread = ReadWholeFile(FileName, bytes) && TBlankEditor::ReadBlankTemplate(bytes, false, true);
    std::size_t next = 0;
    // Pairing goes by position, not by name. With A and B kept and a file giving input stop, text,
    // chart, input stop, A replaces the first stop, B the chart, and the last stop stays as newly
    // read.
    for (auto& element : Document.Elements) {
        if (!element || !KeptOnRecalculation(*element) || next >= kept.size())
            continue;
        element = std::move(kept[next++]);
    }
    // Kept elements the file no longer has (or all, when it cannot be
    // read) stay on the blank.
    for (; next < kept.size(); ++next)
        Document.Elements.push_back(std::move(kept[next]));
    // Drops empty slots. erase already returns the following iterator, so the loop header must not
    // advance as well.
    if (!reread)
        for (auto it = Document.Elements.begin(); it != Document.Elements.end();)
            it = *it ? std::next(it) : Document.Elements.erase(it);
    // The re-read header brought its own font and page setup back: the
    // user's own come over them again.
    if (reread) {
        LoadUserFont();
        LoadUserPrintSettings();
    }
    for (auto& element : Document.Elements) {
        // Kept fields still have their editor and are passed over; this serves fields that came
        // fresh from the file and have no output display.
        if (auto* field = AsFieldView(element.get()); field && !field->CellEditor && !field->Display)
            field->AttachEditor(*this, false);
    }
    ElementsChanged();
    if (!Document.Elements.empty()) {
        // The first element stands in as current only while the stops are walked. It is cleared
        // again so that the test after the calculation can tell whether the calculation chose an
        // element itself.
        CurrentElement = Document.Elements.front().get();
        ForEachStop([](TBlankElement& element) {
            if (TElementView* view = AsElementView(&element))
                view->TakeControlPosition();
            if (auto* field = AsFieldView(&element); field && field->CellEditor)
                field->RefreshControl();
        });
        CurrentElement = nullptr;
    }
    RebuildFieldIndex(true);
    // An installed hook replaces the built-in calculation. Both receive the negated flag: false
    // for the user's command, true for a recalculation made for an event.
    const bool calculated = ViewerHooks.CalculateBlank ? ViewerHooks.CalculateBlank(*this, !full) : CalculateBlank(!full);
    UpdateScroller();
    if (!CurrentElement)
        CurrentElement = remembered;
    RefreshElements(1);
    RedrawWindow(HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The frame's parent is asked for its active MDI child, and the focus is taken only if that is
    // this viewer's frame. Otherwise a recalculation in the background would pull the focus out of
    // another window.
    if (CurrentElement && Parent && Parent->HWnd && GetParent(Parent->HWnd) &&
        reinterpret_cast<HWND>(SendMessageA(GetParent(Parent->HWnd), WM_MDIGETACTIVE, 0, 0)) == Parent->HWnd)
        if (TElementView* view = AsElementView(CurrentElement))
            view->TakeFocus();
    StatusChanged();
    // Word, Excel and balance text export stay disabled until this is true.
    Calculated = calculated;
    Recalculating = false;
}

// ------------------------------------------------------------------- stops --

void TViewingMachine::MoveToStop(bool forward, bool enterKey)
{
    // Requests 2 and 3 are made only when 0 or 1 finds nothing. Before that, Enter going forward
    // with no stop found ends the input: the blank is recalculated and archived without showing
    // the archive.
    TBlankElement* found = StopElement(forward ? 0 : 1);
    if (!found) {
        if (forward && enterKey) {
            RecalcCommand();
            SaveToArchive(false);
            return;
        }
        found = StopElement(forward ? 2 : 3);
    }
    // MoveCurrentTo dereferences the current element, so it is not called without one.
    if (found && CurrentElement)
        MoveCurrentTo(found);
    StatusChanged();
}

void TViewingMachine::MoveCurrentTo(TBlankElement* stop)
{
    if (!stop || stop == CurrentElement)
        return;
    auto* field = AsFieldView(CurrentElement);
    // An element that is not a field can be left freely; a field must first accept its entry.
    if (!field || field->EntryValid())
        CurrentElement = stop;
    else
        field->ReportInvalid();
    // Works on CurrentElement, not on stop: after a refused move the focus and the view go back to
    // the field with the invalid entry.
    if (TElementView* view = AsElementView(CurrentElement))
        view->TakeFocus();
    ScrollElementIntoView(*CurrentElement);
}

void TViewingMachine::InvalidInputLeft(WPARAM focusedLowWord, TBlankElement* element)
{
    // The cell sends the low word of the handle that took the focus.
    TChildSearch search{focusedLowWord & 0xFFFF, nullptr};
    EnumChildWindows(HWnd, &FindChildByLowWord, reinterpret_cast<LPARAM>(&search));
    const HWND focused = search.Found;
    const auto& list = Document.Elements;
    // The pointer arrived in a message and its element may have been destroyed since. It is
    // compared by address with the elements in the list and used only if found there.
    auto* field = std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.get() == element; })
                      ? AsFieldView(element)
                      : nullptr;
    if (focused && field) {
        field->ReportInvalid();
        // If the current field is invalid too, the cell holding the focus is told to skip its
        // check. This must come before TakeFocus, since losing the focus would otherwise raise a
        // second complaint.
        if (auto* current = AsFieldView(CurrentElement); current && !current->EntryValid())
            SendMessageA(focused, kMsgCellSkipValidation, 0, 0);
        CurrentElement = field;
        field->TakeFocus();
    }
    StatusChanged();
}

// ------------------------------------------------------------------ timers --

void TViewingMachine::StartTimers()
{
    const std::vector<TBlankEvent*> events = SelectEventsByPrefix("Timer:", Blank.Events);
    if (events.empty())
        return;
    Timers.clear();
    for (TBlankEvent* event : events) {
        const std::string name = Trimmed(event->Name);
        // Cuts off the six characters of "Timer:", so " Timer:500 " gives "500". The min keeps
        // substr from throwing on a name shorter than the prefix.
        const std::string period = name.substr(std::min<std::size_t>(6, name.size()));
        unsigned value = 0;
        // Five digits at most keep stoul within range. "Timer:70000" passes this test but fails
        // the upper limit below, "Timer:0" is refused as zero, and "Timer: 500" because of the
        // inner space.
        bool number = !period.empty() && period.size() <= 5;
        for (char c : period)
            number = number && c >= '0' && c <= '9';
        if (number)
            value = static_cast<unsigned>(std::stoul(period));
        if (!number || value == 0 || value > 65535)
            continue;
        // The period is in milliseconds. The counter moves on even when SetTimer fails, so an id
        // is not tried twice.
        const UINT_PTR id = SetTimer(HWnd, nextTimerId_++, value, nullptr);
        // The name is stored untrimmed, just as the event has it, because TimerFired looks the
        // event up by it.
        if (id)
            Timers.push_back({id, event->Name});
    }
}

void TViewingMachine::TimerFired(UINT_PTR id)
{
    // Ticks that arrive during other work are dropped, not queued; the handler runs at the next
    // tick that finds the viewer idle.
    if (Calculating || EventRunning || TimerGuard || Busy)
        return;
    const auto found = std::find_if(Timers.begin(), Timers.end(), [&](const TViewerTimer& t) { return t.Id == id; });
    if (found == Timers.end())
        return;
    TimerGuard = true;
    // Copied because the handler may change Timers, which would leave the iterator pointing at
    // nothing valid.
    const std::string event = found->Event;
    FireEvent(event, "", "");
    TimerGuard = false;
}

// --------------------------------------------------------- keys and mouse --

void TViewingMachine::WMKeyDown(TMessage& msg)
{
    const unsigned key = static_cast<unsigned>(msg.WParam);
    const bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT);
    // focusedChild_ is where cut, copy, paste and commands the viewer does not take are sent
    // later. Focus outside the viewer's children leaves the earlier child remembered.
    auto rememberFocus = [&] {
        const HWND focus = GetFocus();
        if (focus && IsChild(HWnd, focus))
            focusedChild_ = focus;
    };
    if (key == VK_RETURN) {
        // Posted, so the recalculation starts after this key message is finished and passes the
        // same enabled check as the menu command.
        if (ctrl)
            PostMessageA(HWnd, WM_COMMAND, kCmRecalculate, 0);
        rememberFocus();
        return;
    }
    // Plain keys fire no event here. A combination that the blank's handler takes goes no further;
    // one it does not take falls through to the built-in keys.
    if ((ctrl || shift) && KeyEvent(key, "", "")) {
        rememberFocus();
        return;
    }
    switch (key) {
    case VK_F7: RecalcCommand(); break;
    case VK_F5: SaveToArchive(true); break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: PageKeys(key); break;
    default: break;
    }
    rememberFocus();
}

bool TViewingMachine::PageKeys(unsigned key)
{
    if (!Scroller)
        return false;
    TScroller& s = *Scroller;
    const bool ctrl = KeyHeld(VK_CONTROL);
    const int lastLine = std::max<int>(s.YRange, 1), lastColumn = std::max<int>(s.XRange, 1);
    int column = CaretColumn, line = CaretLine;
    int dx = 0, dy = 0;  // the arrows scroll by one cell
    switch (key) {
    case VK_PRIOR: line = ctrl ? 1 : std::max(line - (s.YPage + 1), 1); break;
    case VK_NEXT: line = ctrl ? lastLine : std::min(line + s.YPage + 1, lastLine + 1); break;
    case VK_END:
        column = lastColumn;
        line = std::max(line, 1);
        break;
    case VK_HOME: column = 1; break;
    // At the first column the caret stays, but dx is still -1, so the view can go on scrolling
    // left.
    case VK_LEFT: column = std::max(column - 1, 1), dx = -1; break;
    case VK_UP: line = std::max(line - 1, 1), dy = -1; break;
    case VK_RIGHT: column = std::min(column + 1, lastColumn + 1), dx = 1; break;
    case VK_DOWN: line = std::min(line + 1, lastLine + 1), dy = 1; break;
    default: return false;
    }
    // The caret moves over the blank without meeting its elements: the
    // current element stays current and keeps its control.
    CaretColumn = column;
    CaretLine = line;
    if (dx || dy)
        s.ScrollBy(dx, dy);
    else
        s.ScrollTo(column - 1, line - 1);
    // Taken from where the scroller ended up, not from the position asked for.
    ViewOrigin = POINT{s.XPos, s.YPos};
    if (GetFocus() == HWnd && !CurrentElement) {
        const POINT at = PixelsOfTextPos(CaretColumn, CaretLine);
        SetCaretPos(at.x, at.y);
    }
    return true;
}

void TViewingMachine::OnVScroll(TMessage& msg)
{
    TBlankEditor::OnVScroll(msg);
    if (Scroller)
        CaretLine = Scroller->YPos + 1;
}

void TViewingMachine::OnHScroll(TMessage& msg)
{
    TBlankEditor::OnHScroll(msg);
    if (Scroller)
        CaretColumn = Scroller->XPos + 1;
}

void TViewingMachine::Paint(HDC dc, PAINTSTRUCT& paint)
{
    TBlankEditor::Paint(dc, paint);
    PostMessageA(HWnd, kMsgCellCurrent, 0, 0);
}

void TViewingMachine::OnSetFocus()
{
    TBlankEditor::OnSetFocus();
    if (!HWnd)
        return;
    if (CurrentElement)
        RedrawWindow(HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The focus message is sent and handled at once, while the question about a changed file is
    // posted and waits until the focus change is over.
    SendMessageA(HWnd, kMsgFocusCurrent, 0, 0);
    PostMessageA(HWnd, kMsgAskReloadChanged, 0, 0);
}

// Looks for the output field under a text cell. Where fields overlap, one with visible text in the
// row, its own font or a turned orientation wins at once; otherwise the first field with any
// display text is used, or null.
TFieldElementView* TViewingMachine::FindOutputFieldAt(int column, int line)
{
    TFieldElementView* withValue = nullptr;
    for (const auto& element : Document.Elements) {
        auto* field = AsFieldView(element.get());
        if (!field || field->IsInputField() || !field->Display)
            continue;
        // The right and lower edges lie outside the field: X 10 with Width 5 covers columns 10 to
        // 14. A height of 0 counts as one line.
        if (column < field->X || column >= field->X + field->Width || line < field->Y ||
            line >= field->Y + std::max(field->Height, 1))
            continue;
        const bool ownFontOrTurned = field->Font.has_value() || field->Orientation != 0;
        const std::string row = field->Display->LineText(line - field->Y + 1);
        if (ownFontOrTurned || row.find_first_not_of(' ') != std::string::npos)
            return field;
        if (!withValue && !field->Display->Text.empty())
            withValue = field;
    }
    return withValue;
}

// The field must have a Display, as those from FindOutputFieldAt do. Only the displayed text is
// replaced; field.Value is not written here.
bool TViewingMachine::EditOutputValue(TFieldElementView& field)
{
    std::string value;
    field.ValueText(value);
    auto* dialog = TDialog::CreateBuilt<TOutputValueDialog>(this, 46, 3, ResText(kTextEditOutputTitle).c_str(),
                                                            bkBottom, value);
    if (!dialog || dialog->Execute() != IDOK)
        return false;
    field.Display->Text = value.substr(0, 255);
    InvalidateRect(HWnd, nullptr, TRUE);
    return true;
}

void TViewingMachine::OnLButtonDown(TMessage& msg)
{
    // The mouse message has flags for Ctrl and Shift but none for Alt, so the keyboard is asked.
    const bool ctrl = (msg.WParam & MK_CONTROL) != 0, shift = (msg.WParam & MK_SHIFT) != 0, alt = KeyHeld(VK_MENU);
    if (ctrl || shift || alt) {
        const POINT cell = PixelsToTextPos(GET_X_LPARAM(msg.LParam), GET_Y_LPARAM(msg.LParam));
        if (TFieldElementView* field = FindOutputFieldAt(cell.x, cell.y)) {
            // Ctrl alone edits the value, and an accepted edit uses up the click. The other
            // combinations fire the blank's click event, after which the click still gets its
            // default handling.
            if (ctrl && !shift && !alt) {
                if (EditOutputValue(*field))
                    return;
            } else {
                const ShortStr name = ClickEventName(ctrl, shift, alt);
                std::string value;
                field->ValueText(value);
                if (!name.Empty())
                    FireEvent(name.Str(), field->FieldName(), value);
            }
        }
    }
    DefaultProc(msg);
}

// ---------------------------------------------------------------- commands --

bool ViewerButtonCommand(TViewingMachine* viewer, const std::string& command,
                         const std::vector<std::string>* parameters)
{
    if (!viewer)
        return false;
    // An empty list is not the same as none: RECALC, CLOSE and REFRESH are refused whenever a list
    // is passed, while PRINT takes either.
    const bool none = parameters == nullptr;
    if (command == "RECALC" && none) {
        viewer->RecalcCommand();
        return true;
    }
    if (command == "PRINT")
        return PrintBlankWithParameters(*viewer, parameters ? *parameters : std::vector<std::string>{});
    if (command == "CLOSE" && none) {
        // Closing the frame may destroy the viewer before SendMessage returns, so nothing may
        // touch the viewer after this call.
        if (viewer->Parent && viewer->Parent->HWnd)
            SendMessageA(viewer->Parent->HWnd, WM_CLOSE, 0, 0);
        return true;
    }
    if (command == "REFRESH" && none) {
        TLexerState saved;
        // Compiling works with the lexer, and a script being compiled may be what led here. Its
        // state has to be put back before returning.
        SaveLexerState(saved);
        if (viewer->Program())
            CompileBlankCodeNoLib(viewer->Program());
        viewer->RefreshElements(1);
        InvalidateRect(viewer->HWnd, nullptr, TRUE);
        UpdateWindow(viewer->HWnd);
        RestoreLexerState(saved);
        return true;
    }
    return false;
}

// Goes through the window, so the command takes the same route as one from the menu. True means it
// was enabled and sent, not that it succeeded.
bool TViewingMachine::HostCommand(std::uint16_t command)
{
    if (!HWnd || !CommandEnabled(command))
        return false;
    SendMessageA(HWnd, WM_COMMAND, command, 0);
    return true;
}

bool TViewingMachine::HostCommandEnabled(std::uint16_t command) { return CommandEnabled(command); }

bool TViewingMachine::HandleCommand(std::uint16_t command)
{
    // The viewer's own commands come first, then those that the hook ties to blank events, and
    // last the built-in ones.
    if (HandleOwnCommand(command))
        return true;
    if (std::string event; ViewerHooks.BlankEventCommand && ViewerHooks.BlankEventCommand(command, event)) {
        // A command the hook claims is used up even when this blank has no such event.
        if (HasEvent(event))
            FireEvent(event, std::string(), std::string());
        return true;
    }
    switch (command) {
    case kCmRecalculate:
        if (CommandEnabled(command))
            RecalcCommand();
        return true;
    case kCmSaveToArchive:
    case kCmArchiveWindow: SaveToArchive(true); return true;
    case kCmStoreInArchive: SaveToArchive(false); return true;
    case kCmReopen:
        if (CommandEnabled(command))
            Reopen(true);
        return true;
    case cmPrintWithDialog: PrintBlank(*this, true, nullptr); return true;
    case cmPrintNow: PrintBlank(*this, false, nullptr); return true;
    case kCmOpenAnotherViewer: CreateForViewing(Parent ? Parent->Parent : nullptr, false, FileName); return true;
    // The blank's own export event goes first; else the print program.
    case kCmWordExport:
        // ExportEvent comes first in the condition, so a blank with its own event does not reach
        // WritePrintScript. Word also needs the print program enabled; the Excel branch does not
        // ask for it.
        if (!ExportEvent(0, "WORD ") && WordAvailable() && PrintProgramEnabled())
            WritePrintScript(*this, 0);
        return true;
    case kCmExcelExport:
        if (!ExportEvent(1, "EXCEL ") && ExcelAvailable())
            WritePrintScript(*this, 1);
        return true;
    case cmBalanceText:
        if (CommandEnabled(command))
            ExportBalanceText(*this);
        return true;
    case cmSaveAs: SaveAsTextOrPicture(*this); return true;
    // Cut, copy and paste answer false without reaching the base editor, which makes
    // DispatchEvents pass them to the child window.
    default: return !CellTextCommand(command) && TBlankEditor::HandleCommand(command);
    }
}

// Cutting, copying and pasting take the text of the cell the user is in:
// the viewer's own text and elements are not the user's to edit.
bool TViewingMachine::CellTextCommand(std::uint16_t command)
{
    return command == cmCut || command == cmCopy || command == cmPaste;
}

HWND TViewingMachine::FocusedChild() const
{
    // The handle was remembered from an earlier message and its window may be gone by now, so it
    // is checked at each use.
    if (!HWnd || !focusedChild_ || !IsWindow(focusedChild_) || !IsChild(HWnd, focusedChild_))
        return nullptr;
    return focusedChild_;
}

bool TViewingMachine::SendToFocusedChild(TMessage& msg)
{
    // A child that does not take the command hands it back to the viewer:
    // while one is on its way to the child it does not go there again.
    const HWND child = FocusedChild();
    if (!child || forwardingCommand_)
        return false;
    forwardingCommand_ = true;
    msg.Result = SendMessageA(child, msg.Message, msg.WParam, msg.LParam);
    forwardingCommand_ = false;
    return true;
}

void TViewingMachine::RestoreFocusedChild()
{
    const HWND child = FocusedChild();
    // Focus is handed on only from the viewer window itself, so it is not taken from another
    // window.
    if (child && GetFocus() == HWnd && IsWindowVisible(child) && IsWindowEnabled(child))
        SetFocus(child);
}

bool TViewingMachine::CommandEnabled(std::uint16_t command)
{
    if (bool enabled = false; OwnCommandEnabled(command, enabled))
        return enabled;
    if (CellTextCommand(command)) {
        const HWND child = FocusedChild();
        if (!child || forwardingCommand_)
            return false;
        // The child may pass the question back to the viewer; the flag makes that inner question
        // answer false instead of going round without end.
        forwardingCommand_ = true;
        const bool enabled = SendMessageA(child, kCommandEnabledMessage, command, 0) != 0;
        forwardingCommand_ = false;
        return enabled;
    }
    if (std::string event; ViewerHooks.BlankEventCommand && ViewerHooks.BlankEventCommand(command, event))
        return HasEvent(event);
    switch (command) {
    case kCmRecalculate: {
        auto* field = AsFieldView(CurrentElement);
        // Disabled only while the current input field has an editor with an invalid entry. With no
        // current field, or another kind of element, it stays enabled.
        return !(field && field->IsInputField() && field->CellEditor && !field->EntryValid());
    }
    case kCmSaveToArchive:
    case kCmArchiveWindow:
    case kCmStoreInArchive:
    case cmPrintWithDialog:
    case cmPrintNow:
    case kCmOpenAnotherViewer: return true;
    case kCmReopen: return CurrentElement != nullptr;
    case cmPageSettingsMenu: return true;
    // Either route to Word is enough, the print program or the blank's own event, but the blank
    // must have been calculated.
    case kCmWordExport: return WordAvailable() && Calculated && (PrintProgramEnabled() || HasExportEvent(0));
    // Without the print program the office export takes the blank.
    case kCmExcelExport: return ExcelAvailable() && Calculated;
    case cmBalanceText: return Calculated && BalanceTextEnabled();
    case cmSaveAs: return true;
    default: return TBlankEditor::CommandEnabled(command);
    }
}

bool TViewingMachine::DispatchEvents(TMessage& msg)
{
    switch (msg.Message) {
    case kMsgCellNext: MoveToStop(true, msg.WParam == VK_RETURN); return true;
    case kMsgCellPrevious: MoveToStop(false, false); return true;
    case kMsgCellInvalid:
        InvalidInputLeft(msg.WParam, reinterpret_cast<TBlankElement*>(msg.LParam));
        return true;
    case WM_TIMER:
        // The hint timer shares WM_TIMER with the blank's timers and is left to the default
        // handling.
        if (msg.WParam == kHintTimer)
            return false;
        TimerFired(msg.WParam);
        msg.Result = 0;
        return true;
    case WM_COMMAND: {
        // The legal reference answers whether it showed the title.
        if (LOWORD(msg.WParam) == kCmLegalReference && !msg.LParam) {
            msg.Result = OpenLegalReference() ? 0 : -1;
            return true;
        }
        const HWND control = reinterpret_cast<HWND>(msg.LParam);
        // A menu command brings no control handle and an accelerator has 1 in the high word, so
        // both are treated as commands. Only a plain click from one of the viewer's own children
        // goes on to the button messages.
        if (HIWORD(msg.WParam) != 0 || !control || !IsChild(HWnd, control)) {
            // What the viewer does not take goes to the child the user
            // was typing in, whose answer is the result.
            if (HandleCommand(LOWORD(msg.WParam)))
                return true;
            return SendToFocusedChild(msg);
        }
        // The low four bits of a button's style give its type, and 3 is BS_AUTOCHECKBOX. Check
        // boxes and push buttons get different messages, sent to the control itself.
        const bool autoBox = (GetWindowLongA(control, GWL_STYLE) & 0x0F) == kMsgAutoCheckBox;
        SendMessageA(control, autoBox ? kMsgCheckboxClick : kMsgButtonClick, LOWORD(msg.WParam), 0);
        msg.Result = 0;
        return true;
    }
    case kMsgHelpContextQuery:
        // The blank's own help answers for the whole viewer.
        if (!ShowBlankHelp(0))
            return false;
        msg.Result = kHelpShownAnswer;
        return true;
    default: return false;
    }
}

// Saves the settings and then, if the blank's header asks for it, sees to a recalculation. In the
// preview the user is only told; elsewhere the command is posted and runs after the current
// message.
void TViewingMachine::PageSettingsChanged(bool fromPreview)
{
    if (ViewerHooks.SaveUserPrintSettings)
        ViewerHooks.SaveUserPrintSettings(*this);
    else
        SaveUserPrintSettings();
    if (!BlankOption(Blank.Header, kBlankOptRecalcOnPrintSettings))
        return;
    if (fromPreview)
        ShowInfoBox(this, ResText(kTextRecalcForPrintSettings));
    else
        PostMessageA(HWnd, WM_COMMAND, kCmRecalculate, 0);
}

// ------------------------------------------------------- archive and close --

void TViewingMachine::SaveToArchive(bool show)
{
    const std::string name = Trimmed(Blank.Header.Archive.Text());
    // A blank without an archive name, or a program without the archive hook, saves nothing and
    // shows no message.
    if (name.empty() || !ViewerHooks.FindArchiveFile)
        return;
    // The first save of a blank makes its archive in the first archive folder.
    const std::string file = ViewerHooks.FindArchiveFile(name, true);
    if (file.empty())
        return;
    if (!ViewerHooks.ArchiveWindow) {
        ShowErrorBox(this, ResText(kTextArchiveUnloadable) + file + ".");
        return;
    }
    ViewerHooks.ArchiveWindow(*this, file, show);
    // Taken as a one-time signal and cleared at once. The stops are then marked unchanged, so
    // CanClose does not ask about entries already dealt with.
    if (ArchiveLinked) {
        ArchiveLinked = false;
        ForEachStop([](TBlankElement& element) {
            if (TElementView* view = AsElementView(&element))
                view->SetChanged(false);
        });
        if (TElementView* view = AsElementView(CurrentElement))
            view->TakeFocus();
        StatusChanged();
    }
}

bool TViewingMachine::StopsModified()
{
    bool modified = false;
    ForEachStop([&](TBlankElement& element) {
        if (TElementView* view = AsElementView(&element))
            modified = modified || view->Changed();
    });
    return modified;
}

bool TViewingMachine::CanClose()
{
    // A calculation or field function still running uses this object, so the window must not close
    // under it.
    if (Calculating || Busy)
        return false;
    if (!StopsModified())
        return true;
    const std::string name = Trimmed(Blank.Header.Archive.Text());
    // With no archive named there is nowhere to save the changes, so closing goes ahead without a
    // question.
    if (name.empty())
        return true;
    // The question names the file that Yes writes, made new when need be.
    const std::string file = ViewerHooks.FindArchiveFile ? ViewerHooks.FindArchiveFile(name, true) : std::string();
    // Cancel keeps the viewer open, No closes it without saving, and Yes saves without showing the
    // archive.
    const int answer = ShowMessageBox(this, ResText(kTextSaveToArchive) + file + " ?", BoxWarning | BoxYesNoCancel);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        SaveToArchive(false);
    return true;
}

// ------------------------------------------------------------ services --

void InstallViewerEventServices()
{
    // Connects the script's system value to ViewerExportRequested. The context is ignored because
    // one flag serves all viewers, and returning true reports that the value was served.
    InstallViewerScriptServices();
    SystemValueServices.GetContinueExport = [](TScriptContext*, bool& on) {
        on = ViewerExportRequested;
        return true;
    };
    SystemValueServices.SetContinueExport = [](TScriptContext*, bool on) {
        ViewerExportRequested = on;
        return true;
    };
}
