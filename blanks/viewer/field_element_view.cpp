// Field views of a filled blank: the value, its exchange with the cell
// editor and the archive, complaints and picks.
#include "blanks/viewer/field_element_view.h"
#include "reports/syntax_text.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <tuple>

#include "blanks/archive/field_value.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/viewer/cell_entry_rules.h"
#include "blanks/viewer/field_cell_editor.h"
#include "core/day_seconds.h"
#include "core/message_box.h"
#include "core/number_display.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/dbf_list_views.h"
#include "script/runtime/value_types.h"
#include "blanks/viewer/viewer_host.h"
#include "blanks/editor/universal_editor.h"
#include "reports/account_chooser.h"
#include "ui/calendar.h"
#include "ui/field_services.h"

namespace {

// Ids of resource strings. The four kTextBad ones are the complaints ReportInvalid shows; the two
// kTextChoose ones title the date and account dialogs.
constexpr std::uint16_t kTextBadNumber = 10378, kTextBadFieldDate = 10379, kTextBadAccount = 10380,
                        kTextBadFieldTime = 10454, kTextChooseDate = 10131, kTextChooseAccount = 10111;
constexpr std::size_t kLongestTypedAccount = 50;

// GetKeyState sets the high bit while a key is down, which makes the SHORT negative. The state is
// the one at the message being handled, not at this instant, so it fits a key press or click.
bool CtrlHeld() { return GetKeyState(VK_CONTROL) < 0; }

// Numbers are archived as the ten raw bytes of an 80-bit value. Copying them into the buffer and
// reading them there avoids any rounding through double; TypedFieldValue and ExchangeValue hand
// out the same raw bytes the other way.
long double NumberOf(const std::array<std::uint8_t, 10>& bytes)
{
    ValueBuffer buffer;
    std::memcpy(buffer.Raw, bytes.data(), bytes.size());
    return buffer.Number();
}

}  // namespace

TFieldElementView::TFieldElementView(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height)
    : TFieldElement(owner, x, y, width, height)
{
    // The value starts with whatever name and input type the base constructor left. ResetValue
    // compares both again on later calls, so a field set up afterwards gets a value of the right
    // type then.
    ResetValue();
}

TFieldElementView::~TFieldElementView()
{
    // Only the font made by DisplayFont is deleted. The host's fonts are returned from there
    // without being stored here, so they are not this view's to free.
    if (ownFont_)
        DeleteObject(ownFont_);
    CloseCellEditor();
}

// Both links are cut before the window is told to close. SendMessage runs the close handling
// before it returns, and by then neither the editor nor this view can reach the other through a
// stale pointer. The editor object is not deleted here, since its parent window owns it.
void TFieldElementView::CloseCellEditor()
{
    if (CellEditor) {
        TFieldCellEditor* editor = CellEditor;
        CellEditor = nullptr;
        editor->Field = nullptr;
        if (editor->HWnd)
            SendMessageA(editor->HWnd, WM_CLOSE, 0, 0);
    }
}

TFieldElementView* AsFieldView(TBlankElement* element) { return dynamic_cast<TFieldElementView*>(element); }

// Account and DBF fields hold plain strings. A function field takes the type of its parameter: 1
// gives a number, 2 a date, anything else a string. ReportInvalid uses the same mapping for its
// complaints, so the two have to change together.
ValueType TFieldElementView::FieldValueType() const
{
    switch (InputType) {
    case kInputString:
    case kInputAccount:
    case kInputDbf: return TypeString;
    case kInputNumber: return TypeNumber;
    case kInputDate: return TypeDate;
    case kInputFunction: {
        const int param = FieldParamType(*this);
        return param == 1 ? TypeNumber : param == 2 ? TypeDate : TypeString;
    }
    case kInputTime: return TypeTime;
    default: return TypeNone;
    }
}

// The archive kind follows the value type and not the input type, so account and DBF fields are
// filed as text. TakeArchiveValue looks records up by this code.
std::uint8_t TFieldElementView::FieldValueKindCode() const
{
    switch (FieldValueType()) {
    case TypeString: return FieldValueText;
    case TypeNumber: return FieldValueNumber;
    case TypeDate: return FieldValueDate;
    case TypeTime: return FieldValueTime;
    default: return 0xFF;
    }
}

void TFieldElementView::ResetValue()
{
    const ValueType type = FieldValueType();
    // The name is cut before it is compared as well as before creation. Compared uncut, a name of
    // 40 characters would never match the stored 31 and the value would be rebuilt on every call.
    const std::string name = FieldName().substr(0, 31);
    // An existing object is kept while type and name still fit, and only its content is reset
    // below. Otherwise it is replaced, so no pointer to the old value may be held across this
    // call.
    if (!Value || Value->Type != type || Value->NameView() != name)
        Value.reset(TTypedValue::Create(name, type));
    if (!Value)
        return;
    ValueBuffer buffer;
    switch (type) {
    case TypeNumber: buffer.SetNumber(0); break;
    case TypeString: buffer.SetText(""); break;
    case TypeDate: buffer.SetDate(Today()); break;
    case TypeTime: buffer.SetTime(0); break;
    default: return;
    }
    Value->SetValue(buffer, type);
}

// With attachLater an input field only remembers its host and answers false; a later call without
// it makes the cell. An existing cell is reused, so repeated calls just show the current value
// again.
bool TFieldElementView::AttachEditor(TViewerHost& host, bool attachLater)
{
    Host = &host;
    if (!IsInputField()) {
        if (!Display)
            Display = std::make_unique<TFieldDisplay>(*this);
        Display->UpdateText();
        return true;
    }
    if (attachLater)
        return false;
    if (!CellEditor) {
        auto* editor = new TFieldCellEditor(host, *this);
        CellEditor = editor;
        // When the window cannot be made, no parent window owns the editor, so it is deleted here,
        // after both links between it and the view are cleared.
        if (!editor->CreateHandle()) {
            CellEditor = nullptr;
            editor->Field = nullptr;
            delete editor;
            return false;
        }
        // SW_SHOWNA shows the cell without activating it, so creating the cells of a blank does
        // not move the focus about.
        ShowWindow(editor->HWnd, SW_SHOWNA);
    }
    if (std::unique_ptr<TFieldValue> value = TypedFieldValue())
        ShowFieldValue(*value);
    return CellEditor != nullptr;
}

// Builds the archive form of the value, which AttachEditor passes to ShowFieldValue; a fresh cell
// is thus filled by the same path as one loaded from a record.
std::unique_ptr<TFieldValue> TFieldElementView::TypedFieldValue() const
{
    if (!Value)
        return nullptr;
    ValueBuffer buffer;
    ValueType type = TypeNone;
    Value->GetValue(buffer, type);
    const std::string name = FieldName();
    switch (type) {
    case TypeNumber: return TFieldValue::CreateNumber(name, buffer.Raw);
    case TypeString:
    case TypeAccount: {
        std::vector<TTextLine> lines;
        lines.emplace_back(std::string(buffer.Text.View()));
        return TFieldValue::CreateText(name, lines);
    }
    case TypeDate: return TFieldValue::CreateDate(name, buffer.Date());
    case TypeTime: return TFieldValue::CreateTime(name, buffer.Time());
    default: return nullptr;
    }
}

// The kind of the given value decides how the lines are written, while CommitControl below reads
// them back by the field's own type. The two should agree, as they do for values from
// TypedFieldValue or TakeArchiveValue. Without a cell nothing changes and false is answered.
bool TFieldElementView::ShowFieldValue(const TFieldValue& value)
{
    TFieldCellEditor* editor = CellEditor;
    if (!editor)
        return false;
    auto& lines = editor->Document.Lines;
    switch (value.Kind()) {
    case FieldValueText:
        lines.clear();
        for (const std::string& line : value.Lines())
            lines.emplace_back(line.substr(0, kLastColumn));
        break;
    case FieldValueNumber: editor->SetFirstLine(NumberCellText(NumberOf(value.Number()), DecPlaces)); break;
    case FieldValueDate:
        // The day number sits in the low 16 bits of the slot, so the rest is masked off. The
        // field's width goes into the conversion here and in the reading back, so both must use
        // the same width.
        editor->SetFirstLine(DayNumberToFieldText(Width, static_cast<DayNumber>(value.Slot() & 0xFFFF)));
        break;
    case FieldValueTime: editor->SetFirstLine(TimeText(value.Slot())); break;
    default: return false;
    }
    editor->ElementsChanged();
    editor->PackLists();
    // The commit has to follow the writing of the lines, because it reads the cell and not the
    // value passed in. What the field then holds is what the shown text reads back as: a number
    // goes through its DecPlaces text form first.
    CommitControl();
    editor->UpdateScroller();
    if (editor->HWnd)
        InvalidateRect(editor->HWnd, nullptr, TRUE);
    return true;
}

// Unreadable text is no failure here: a bad number is committed as 0 and a bad time as kNoTime,
// and the answer is still true. Whether the entry is acceptable is asked separately through
// EntryValid. False means only that there was no input field, cell or value to work with.
bool TFieldElementView::CommitControl()
{
    if (!IsInputField() || !CellEditor || !Value)
        return false;
    TFieldCellEditor& editor = *CellEditor;
    const std::string first = editor.FirstLine();
    ValueBuffer buffer;
    const ValueType type = FieldValueType();
    switch (type) {
    case TypeNumber: {
        long double number = 0;
        if (!ReadNumberText(first, number))
            number = 0;
        buffer.SetNumber(number);
        break;
    }
    case TypeString: {
        std::string text;
        // Lines are joined with a carriage return, the same mark TFieldDisplay::Rows splits at,
        // and lose their trailing blanks: "ab  " and "cd" become "ab\rcd". The joined text is then
        // cut to 255 characters, separators included.
        for (std::size_t i = 0; i < editor.Document.Lines.size(); ++i) {
            if (i > 0)
                text += '\r';
            text += TrimmedRight(editor.Document.Lines[i].Text());
        }
        buffer.SetText(std::string_view(text).substr(0, 255));
        break;
    }
    case TypeDate: buffer.SetDate(FieldTextToDayNumber(Width, first)); break;
    case TypeTime: {
        DaySeconds seconds = kNoTime;
        if (!ReadTimeText(first, seconds))
            seconds = kNoTime;
        buffer.SetTime(seconds);
        break;
    }
    default: return true;
    }
    Value->SetValue(buffer, type);
    return true;
}

// A field without a cell has nothing typed in it and counts as valid.
bool TFieldElementView::EntryValid() { return !CellEditor || CellEditor->IsEntryValid(); }

// False means no box was shown, either because the kind has no complaint (plain strings, DBF
// fields) or because the entry was put right on the spot by a pick.
bool TFieldElementView::ReportInvalid()
{
    std::uint16_t text = 0;
    int kind = InputType;
    if (kind == kInputFunction) {
        const int param = FieldParamType(*this);
        kind = param == 1 ? kInputNumber : param == 2 ? kInputDate : kInputString;
    }
    switch (kind) {
    case kInputNumber: text = kTextBadNumber; break;
    case kInputDate: text = kTextBadFieldDate; break;
    case kInputAccount:
        // A wrong account code first opens the account list. Choosing one replaces the entry, so
        // no complaint is due; only a cancelled list leads on to the message.
        if (PickAccount())
            return false;
        text = kTextBadAccount;
        break;
    case kInputTime: text = kTextBadFieldTime; break;
    default: return false;
    }
    if (CellEditor)
        CellEditor->Beep();
    // Before AttachEditor has set a host, the box is shown without an owner.
    TRootObject* owner = Host ? static_cast<TRootObject*>(&Host->HostEditor()) : nullptr;
    ShowErrorBox(owner, LoadResString(text).View());
    return true;
}

bool TFieldElementView::RunPick()
{
    switch (InputType) {
    case kInputNumber: return PickCalculator();
    case kInputDate: return PickDate();
    case kInputAccount: return PickAccount();
    case kInputDbf: return PickDatabaseValue();
    case kInputFunction: return CallFieldFunction();
    case kInputTime: return PickTime();
    default: return false;
    }
}

// The calculator's answer replaces the cell's line and becomes the value.
// The outside calculator answers later by writing into the cell itself.
bool TFieldElementView::PickCalculator()
{
    TFieldCellEditor* editor = CellEditor;
    if (!editor || FieldHelpers.OpenCalculatorForField == nullptr)
        return false;
    ShortStr text(TrimmedRight(editor->FirstLine()));
    // A false answer leaves cell and value alone. That covers a cancelled calculator as well as
    // one that will write into the cell later.
    if (!FieldHelpers.OpenCalculatorForField(editor, text, 255))
        return false;
    editor->SetFirstLine(text.Str());
    editor->PackLists();
    // This pick commits at once. The account, DBF, date and time picks only write the cell and
    // mark it modified; their text reaches the value at the next CommitControl, for instance
    // through ValueText.
    CommitControl();
    editor->SetModified(true);
    InvalidateRect(editor->HWnd, nullptr, TRUE);
    return true;
}

// The account list opens on the typed code; the chosen code replaces it.
bool TFieldElementView::PickAccount()
{
    TFieldCellEditor* editor = CellEditor;
    if (!editor || !Host)
        return false;
    // The code goes in as the list's starting point and comes back as the choice. The typed text
    // is cut to 50 characters first, so a longer entry opens the list on its beginning only.
    ShortStr code(TrimmedRight(editor->FirstLine().substr(0, kLongestTypedAccount)));
    const ShortStr title =
        FieldCommentAsTitle(*this) ? ShortStr(Comment.Text()) : LoadResString(kTextChooseAccount);
    if (!SelectAccountDialog(&Host->HostEditor(), title, code, 0, FieldLastLevel(*this)))
        return false;
    editor->SetFirstLine(code.Str());
    editor->PackLists();
    editor->SetModified(true);
    InvalidateRect(editor->HWnd, nullptr, TRUE);
    editor->SelectForEntry();
    return true;
}

// The field's library routine gets the committed value and may give back
// another; the viewing machine runs the call around the blank's program.
bool TFieldElementView::CallFieldFunction()
{
    return Host != nullptr && Host->RunFieldFunction(*this);
}

// The answer is stored under the field's own type, with no conversion and no type passed along.
// The caller must therefore have filled the buffer for Value->Type.
bool TFieldElementView::TakeFunctionAnswer(const ValueBuffer& value, bool selectText)
{
    if (!Value || !Value->SetValue(value, Value->Type))
        return false;
    if (CellEditor) {
        CellEditor->ShowTypedValue();
        CellEditor->SetModified(true);
        if (selectText)
            CellEditor->SelectForEntry();
    }
    return true;
}

// The rows of the field's DBF file; the chosen row's field becomes the text.
bool TFieldElementView::PickDatabaseValue()
{
    TFieldCellEditor* editor = CellEditor;
    if (!editor || editor->Document.Lines.empty() || Library.empty())
        return false;
    ShortStr text(TrimmedRight(editor->FirstLine()));
    // The list is titled with the field's name; the file and its field come
    // from the field's settings. A chosen row is taken even when its value
    // is the text already there; a cancelled list takes nothing.
    bool taken = false;
    if (!LookupDbfValue(&Host->HostEditor(), text, ShortStr(FieldName()), ShortStr(Function), ShortStr(Library),
                        &taken) ||
        !taken)
        return false;
    editor->SetFirstLine(text.Str());
    editor->PackLists();
    editor->SetModified(true);
    InvalidateRect(editor->HWnd, nullptr, TRUE);
    editor->SelectForEntry();
    return true;
}

// With Ctrl held, today's date is entered without a dialog. Otherwise the calendar opens on the
// typed date, or on today when the text does not read as one, and cancelling it leaves the cell
// untouched.
bool TFieldElementView::PickDate()
{
    TFieldCellEditor* editor = CellEditor;
    if (!editor || editor->Document.Lines.empty())
        return false;
    const std::string first = TrimmedRight(editor->FirstLine());
    DayNumber day = FieldTextToDayNumber(Width, first);
    if (!CtrlHeld()) {
        if (day == kNoDate)
            day = Today();
        const ShortStr title = LoadResString(kTextChooseDate);
        if (!ExecDateDialog(&Host->HostEditor(), day, std::string(title.View()).c_str()))
            return false;
    } else {
        day = Today();
    }
    editor->SetFirstLine(DayNumberToFieldText(Width, day));
    editor->PackLists();
    editor->SetModified(true);
    InvalidateRect(editor->HWnd, nullptr, TRUE);
    editor->SelectForEntry();
    return true;
}

// Times have no dialog: the pick enters the current time when Ctrl is held, and without Ctrl it
// answers false and changes nothing.
bool TFieldElementView::PickTime()
{
    TFieldCellEditor* editor = CellEditor;
    if (!editor || !CtrlHeld())
        return false;
    editor->SetFirstLine(TimeText(NowSeconds()));
    editor->PackLists();
    editor->SetModified(true);
    InvalidateRect(editor->HWnd, nullptr, TRUE);
    editor->SelectForEntry();
    return true;
}

// ------------------------------------------------------------ the display --

namespace {

// Digits of the whole part grouped as the number display options ask.
std::string GroupedNumber(std::string text)
{
    if ((NumberDisplayOptions() & NumberDigitGrouping) == 0)
        return text;
    // A leading minus is no digit; skipping it keeps a separator from landing between the sign and
    // the first digit.
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    std::size_t end = text.find('.');
    if (end == std::string::npos)
        end = text.size();
    // Separators go in from the right, so the positions still to be visited do not shift. With a
    // comma, "-1234567.5" has start 1 and end 8: one goes in at 5, giving "-1234,567.5", the next
    // at 2, giving "-1,234,567.5", and at 2 the loop stops. The strict comparison keeps "123" free
    // of a leading separator.
    for (std::size_t at = end; at > start + 3; at -= 3)
        text.insert(at - 3, 1, GetDigitGroupChar());
    return text;
}

std::string TrimBoth(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void TFieldDisplay::UpdateText()
{
    Text.clear();
    if (!Owner.Value)
        return;
    // The text is read straight from the value's storage and not through GetValue, because
    // SetValueText leaves formatted text there even when Type says number or date.
    Text = std::string(HeapStrView(Owner.Value->Text).substr(0, 255));
    // A cut number would read as a different number, so it is replaced whole: "123456" in a field
    // 5 wide shows as "*****". The clamp keeps a negative width from turning into a huge unsigned
    // length.
    if (Owner.Value->Type == TypeNumber && static_cast<int>(Text.size()) > Owner.Width)
        Text.assign(static_cast<std::size_t>(std::clamp(Owner.Width, 0, 200)), '*');
}

std::vector<std::string> TFieldDisplay::Rows() const
{
    std::vector<std::string> rows;
    const int width = std::max(Owner.Width, 1), height = std::max(Owner.Height, 1);
    // Wrapping counts characters per cell, which means nothing for an own font or turned text, so
    // there a paragraph stays one row of any length.
    const bool whole = Owner.Font.has_value() || Owner.Orientation != 0;
    std::size_t start = 0;
    while (static_cast<int>(rows.size()) < height) {
        const std::size_t end = Text.find('\r', start);
        std::string paragraph = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (whole) {
            rows.push_back(paragraph);
        } else {
            // The body runs at least once, so an empty paragraph still takes up a row and blank
            // lines in the text survive.
            do {
                ShortStr first, rest;
                WrapText(ShortStr(paragraph), first, rest, width, false);
                std::string row(first.View());
                paragraph = std::string(rest.View());
                // Without this cut the paragraph would never get shorter and the wrapping could
                // not move on. At width 4, "abcdefghij" comes out as "abcd", "efgh" and "ij",
                // given enough height.
                if (row.empty() && !paragraph.empty()) {  // a word longer than the row
                    row = paragraph.substr(0, static_cast<std::size_t>(width));
                    paragraph.erase(0, static_cast<std::size_t>(width));
                }
                // On the last row, text that no longer fits is added back and cut at the width, so
                // the row is filled to its edge and not ended at a word. At width 10, "alpha" with
                // "betagamma" left over becomes "alpha beta".
                if (static_cast<int>(rows.size()) == height - 1 && !paragraph.empty()) {
                    row += " " + paragraph;
                    paragraph.clear();
                }
                rows.push_back(row.substr(0, static_cast<std::size_t>(width)));
            } while (!paragraph.empty() && static_cast<int>(rows.size()) < height);
        }
        if (end == std::string::npos)
            break;
        // After a trailing carriage return, start equals the text's length; substr accepts that
        // and yields one last empty row.
        start = end + 1;
    }
    return rows;
}

// The rows are laid out anew on each call. A row outside the layout is empty, but for a number it
// is padded like the rest: at width 6, "42" gets four blanks in front and a missing row becomes
// six blanks.
std::string TFieldDisplay::LineText(int row) const
{
    const std::vector<std::string> rows = Rows();
    std::string text = row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : "";
    if (Owner.Value && Owner.Value->Type == TypeNumber && static_cast<int>(text.size()) < Owner.Width)
        text.insert(0, static_cast<std::size_t>(Owner.Width) - text.size(), ' ');
    return text;
}

void TFieldDisplay::Paint(HDC dc, const TCellMetrics& metrics, HFONT font, bool printing)
{
    // The state is restored at the end, which also puts the old font back into the device context.
    // A font still selected there could not be deleted by the destructor.
    const int saved = SaveDC(dc);
    if (font)
        SelectObject(dc, font);
    // Only the low 24 bits of a stored colour are used, since a COLORREF with a non-zero high byte
    // is no longer a plain RGB value. Fields without colours follow the system's window text and
    // button face.
    SetTextColor(dc, Owner.TextColor ? static_cast<COLORREF>(*Owner.TextColor & 0xFFFFFF) : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, Owner.BackColor ? static_cast<COLORREF>(*Owner.BackColor & 0xFFFFFF) : GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, OPAQUE);
    const POINT origin = metrics.CellToPixels(Owner.X, Owner.Y);
    const SIZE size = metrics.CellsToPixels(Owner.Width, Owner.Height);
    RECT whole{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    // A call with no text and ETO_OPAQUE simply fills the rectangle with the background colour. It
    // wipes the former text, which a shorter new one would not cover.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &whole, nullptr, 0, nullptr);
    TEXTMETRICA textMetrics{};
    if (Owner.Orientation != 0) {
        // The text turned with the font, from the corner it starts at, kept
        // inside the field.
        POINT start{whole.right - 2, whole.top};
        // The corner is where the first character's top left lies after turning. Orientation 1
        // runs downwards from the top right, 2 runs upside down from the bottom right, 3 runs
        // upwards from the bottom left. These match the angles DisplayFont gives the font and must
        // change along with them.
        if (Owner.Orientation == 2)
            start = POINT{whole.right - 2, whole.bottom - 2};
        else if (Owner.Orientation == 3)
            start = POINT{whole.left, whole.bottom - 2};
        ExtTextOutA(dc, start.x, start.y, ETO_CLIPPED, &whole, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    } else if (Owner.Font.has_value() && printing && Owner.Height <= 1 && GetTextMetricsA(dc, &textMetrics) &&
               (textMetrics.tmPitchAndFamily & TMPF_FIXED_PITCH)) {
        // A proportional font (Windows names it by the fixed-pitch bit) on
        // paper keeps the cells of a one-line field: every character takes
        // the font's average width.
        const int savedClip = SaveDC(dc);
        // The clip is narrowed inside its own saved state, so it ends with this text. Characters
        // spaced by the average width can run past the field.
        IntersectClipRect(dc, whole.left, whole.top, whole.right, whole.bottom);
        DrawSpacedText(dc, whole.left, whole.top, static_cast<int>(Text.size()), Text.c_str(),
                       textMetrics.tmAveCharWidth);
        RestoreDC(dc, savedClip);
    } else if (Owner.Font.has_value()) {
        // DT_NOPREFIX keeps an ampersand in the text from being taken as an underline mark.
        DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &whole, DT_WORDBREAK | DT_NOPREFIX);
    } else {
        const bool number = Owner.Value && Owner.Value->Type == TypeNumber;
        const std::vector<std::string> rows = Rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string& row = rows[i];
            // Numbers end at the field's right edge: with X 10, width 8 and "1234" the row starts
            // at column 14 and fills 14 to 17.
            const int column = number ? Owner.X + Owner.Width - static_cast<int>(row.size()) : Owner.X;
            const POINT at = metrics.CellToPixels(column, Owner.Y + static_cast<int>(i));
            // Giving every character the cell's width keeps the text on the blank's grid whatever
            // the font's own advances are.
            std::vector<INT> advances(row.size(), metrics.CharWidth());
            ExtTextOutA(dc, at.x, at.y, 0, nullptr, row.data(), static_cast<UINT>(row.size()), advances.data());
        }
    }
    RestoreDC(dc, saved);
}

// ----------------------------------------------- values from outside, rows --

bool TFieldElementView::ValueText(std::string& text)
{
    if (!IsInputField()) {
        if (!Display)
            return false;
        text = Display->Text;
        return true;
    }
    if (!Value)
        return false;
    // The cell may hold typing not yet taken over, so it is committed before the value is read.
    // Without a cell the commit does nothing and the stored value is used.
    CommitControl();
    ValueBuffer value;
    ValueType type = TypeNone;
    Value->GetValue(value, type);
    ShortStr out;
    ValueToText(value, type, out);
    text = std::string(out.View());
    return true;
}

bool TFieldElementView::AssignValue(const ValueBuffer& value, ValueType type)
{
    // This switch is made once, on the first assignment. The source is cleared before ResetValue
    // because the value's name is taken from FieldName. The flags are set before the new value is
    // tried, so a refused one still leaves the field reset and marked.
    if (!AssignedFromOutside) {
        // An output field no longer computes its expression; an input field
        // keeps its name, which its archive values and scripts go by.
        if (!IsInputField())
            FieldSetSource(*this, "");
        ResetValue();
        AssignedFromOutside = MadeOutput = true;
    }
    if (!SetValueText(value, type))
        return false;
    if (IsInputField()) {
        if (CellEditor)
            CellEditor->ShowTypedValue();
    } else if (Display) {
        Display->UpdateText();
        if (Host && Host->HostEditor().HWnd)
            InvalidateRect(Host->HostEditor().HWnd, nullptr, FALSE);
    }
    return true;
}

bool TFieldElementView::SetValueText(const ValueBuffer& value, ValueType type)
{
    if (IsInputField()) {
        // An input field takes no foreign type: a date offered to a number field is refused. The
        // string kinds are interchangeable, and the value keeps its own type.
        if (!Value || (type != Value->Type && !(IsStringKind(type) && IsStringKind(Value->Type))))
            return false;
        return Value->SetValue(value, Value->Type);
    }
    std::string text;
    if (type == TypeNumber) {
        // Numbers keep all 80 bits here; a too-wide number shows as asterisks.
        const long double x = value.Number();
        if (x == 0 && (NumberDisplayOptions() & NumberZeroAsDash) != 0)
            text = "-";
        else
            text = GroupedNumber(NumberCellText(x, DecPlaces));
    } else {
        ShortStr out;
        // The width limits the formatted text; outside 1 to 254 it falls back to 255, the most a
        // ShortStr holds. A negative DecPlaces is passed on as 255.
        FormatValueText(value, type, Width > 0 && Width < 255 ? Width : 255, out, DecPlaces < 0 ? 255 : DecPlaces);
        text = std::string(out.View());
    }
    text = TrimBoth(text);
    if (!Value)
        Value.reset(TTypedValue::Create(FieldName().substr(0, 31), TypeString));
    if (!Value)
        return false;
    ValueBuffer stored;
    stored.SetText(text);
    // The formatted text is stored as a string first, and Type is changed only afterwards. Storing
    // it under the real type would make SetValue read the buffer as a number or date.
    if (!Value->SetValue(stored, TypeString))
        return false;
    Value->Type = type;  // the text stays; the type tells how it is aligned
    // The display is refreshed after the type is set, since UpdateText turns a too-wide text into
    // asterisks only for numbers.
    if (Display)
        Display->UpdateText();
    return true;
}

// The field is turned into an output field before the source is looked at, so false can mean that
// it was converted but has no value to mirror. FieldKind must be set before SetValueText, which
// treats input and output fields differently.
bool TFieldElementView::MakeOutputCopy(TFieldElementView& other)
{
    CloseCellEditor();
    FieldSetSource(*this, "");
    FieldKind = kFieldOutput;
    InputType = kInputString;
    IsInput = 0;
    AutoMove = 1;
    AutoExtend = 0;
    MadeOutput = true;
    if (!Display)
        Display = std::make_unique<TFieldDisplay>(*this);
    if (!other.IsInputField() || !other.Value)
        return false;
    // Place, size and decimals are copied before the value, because SetValueText formats by Width
    // and DecPlaces.
    X = other.X;
    Y = other.Y;
    Width = other.Width;
    Height = other.Height;
    DecPlaces = other.DecPlaces;
    FieldSetBold(*this, FieldIsBold(other));
    // Commits the other field's cell, so the copy shows what is typed there now and not the last
    // stored value.
    other.CommitControl();
    ValueBuffer value;
    ValueType type = TypeNone;
    other.Value->GetValue(value, type);
    return SetValueText(value, type);
}

void TFieldElementView::OverlayLineText(std::string& lineText, int line)
{
    if (line < Y || line >= Y + Height || X < 1)
        return;
    const int row = line - Y + 1;
    std::string text;
    if (IsInputField() && CellEditor)
        text = CellEditor->RowText(row);
    else if (Display)
        text = Display->LineText(row);
    else
        return;
    // Columns count from 1, string positions from 0. A line that ends before the field is filled
    // with blanks up to it.
    const std::size_t at = static_cast<std::size_t>(X - 1);
    if (lineText.size() < at)
        lineText.append(at - lineText.size(), ' ');
    // Erasing and then inserting overwrites in place: "XY" at column 3 of "abcdefgh" gives
    // "abXYefgh". Past the line's end there is less or nothing to erase and the text extends the
    // line.
    lineText.erase(at, std::min(text.size(), lineText.size() - at));
    lineText.insert(at, text);
    if (lineText.size() > 255)
        lineText.resize(255);
}

bool TFieldElementView::TakeArchiveValue(const TArchiveRecord& record)
{
    const std::uint8_t kind = FieldValueKindCode();
    const TFieldValue* found = nullptr;
    // The search runs through to the end, so among several values of the same kind and name the
    // last one wins. The full field name is compared here, not the one cut to 31 characters.
    for (const auto& value : record.Values)
        if (value && value->Kind() == kind && value->Name().Text() == FieldName())
            found = value.get();
    if (!found) {
        ResetValue();
        return false;
    }
    ShowFieldValue(*found);
    return true;
}

// Taking answers true even if the record held nothing for this field. Giving needs an input field
// with a cell and appends to the record without looking for an earlier value of the same name,
// which suits the last-one-wins search in TakeArchiveValue.
bool TFieldElementView::ExchangeValue(int direction, TArchiveRecord& record)
{
    if (direction == kExchangeTake) {
        TakeArchiveValue(record);
        return true;
    }
    if (direction != kExchangeGive || !CellEditor || !IsInputField())
        return false;
    const std::string name = FieldName();
    const std::string first = CellEditor->FirstLine();
    std::unique_ptr<TFieldValue> value;
    switch (FieldValueKindCode()) {
    case FieldValueNumber: {
        long double number = 0;
        if (!ReadNumberText(first, number))
            number = 0;
        ValueBuffer buffer;
        buffer.SetNumber(number);
        // For a number the field's own value is brought up to date as well; the other kinds go
        // from the cell to the record only.
        if (Value)
            Value->SetValue(buffer, TypeNumber);
        value = TFieldValue::CreateNumber(name, buffer.Raw);
        break;
    }
    case FieldValueDate:
        value = TFieldValue::CreateDate(name, FieldTextToDayNumber(Width, first));
        break;
    case FieldValueTime: {
        DaySeconds seconds = kNoTime;
        if (!ReadTimeText(first, seconds))
            seconds = kNoTime;
        value = TFieldValue::CreateTime(name, seconds);
        break;
    }
    // The cell's lines are filed as they stand. Going through the value would join them and cut
    // the text at 255 characters.
    case FieldValueText: value = TFieldValue::CreateText(name, CellEditor->Document.Lines); break;
    default: return false;
    }
    if (!value)
        return false;
    record.Values.push_back(std::move(value));
    return true;
}

void TFieldElementView::RefreshControl()
{
    if (IsInputField()) {
        if (CellEditor)
            CellEditor->TakeHostFont();
        return;
    }
    if (Display) {
        Display->UpdateText();
        if (Host && Host->HostEditor().HWnd)
            InvalidateRect(Host->HostEditor().HWnd, nullptr, FALSE);
    }
}

// True means the focus was actually moved; a cell that already has it answers false.
bool TFieldElementView::TakeFocus()
{
    if (!IsInputField() || !CellEditor || !CellEditor->HWnd || GetFocus() == CellEditor->HWnd)
        return false;
    SetFocus(CellEditor->HWnd);
    return true;
}

void TFieldElementView::RepaintControl()
{
    // Only the pop-up button is redrawn, and at once: RDW_UPDATENOW does not wait for the next
    // paint message.
    if (CellEditor && CellEditor->Button && CellEditor->Button->HWnd)
        RedrawWindow(CellEditor->Button->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void TFieldElementView::TakeControlPosition()
{
    // The cell keeps the field's place as it was when the cell was made; a
    // re-read blank may have moved the field, the cell has not.
    if (!CellEditor)
        return;
    // FieldRect holds a position and a size: right is the width and bottom the height, not the far
    // edges.
    X = CellEditor->FieldRect.left;
    Y = CellEditor->FieldRect.top;
    Width = CellEditor->FieldRect.right;
    Height = CellEditor->FieldRect.bottom;
}

bool TFieldElementView::Changed() const { return CellEditor && CellEditor->Document.Modified; }

void TFieldElementView::SetChanged(bool changed)
{
    if (CellEditor)
        CellEditor->SetModified(changed);
}

// An own or turned font is created on first use and kept until the view goes. Later changes to
// Font or Orientation therefore have no effect on a font already made.
HFONT TFieldElementView::DisplayFont(HDC dc)
{
    const bool turned = !IsInputField() && Orientation != 0;
    if (Font || (turned && Host)) {
        if (!ownFont_) {
            LOGFONTA font{};
            if (Font) {
                static_assert(sizeof font == std::tuple_size_v<TFieldFont>, "the field font is a LOGFONTA");
                std::memcpy(&font, Font->data(), sizeof font);
                // The face name comes from stored bytes that may lack a closing zero, so one is
                // forced before the system reads it.
                font.lfFaceName[LF_FACESIZE - 1] = 0;
            } else {
                font = Host->CellLogFont(FieldIsBold(*this));
            }
            if (turned) {
                // Tenths of a degree for the orientations 1 to 3.
                static const LONG kTenths[4] = {0, 2700, 1800, 900};
                // Escapement turns the line and orientation the characters; in the default
                // graphics mode Windows expects the two to be equal. The mask keeps the index
                // inside the table of four.
                font.lfEscapement = font.lfOrientation = kTenths[Orientation & 3];
            }
            ownFont_ = CreateFontIndirectA(&font);
        }
        return ownFont_;
    }
    if (Host)
        return Host->CellFont(FieldIsBold(*this));
    // With neither an own font nor a host, the font already selected in the device context is
    // used.
    return static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
}

// Input fields draw nothing here, because their cell is a window that paints itself.
void TFieldElementView::Paint(HDC dc, const TCellMetrics& screen)
{
    if (!IsInputField() && Display)
        Display->Paint(dc, screen, DisplayFont(dc), false);
}

void TFieldElementView::PaintAux(HDC dc, const TCellMetrics& page)
{
    if (!FieldIsPrinted(*this))
        return;
    // On paper there are no child windows, so an input field's cell is asked to draw its content
    // onto the page.
    if (!IsInputField() && Display)
        Display->Paint(dc, page, DisplayFont(dc), true);
    else if (CellEditor)
        CellEditor->PrintPaint(dc, page);
}
