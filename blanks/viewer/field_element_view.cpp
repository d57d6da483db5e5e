// Field views of a filled blank: the value, its exchange with the cell
// editor and the archive, complaints and picks.
#include "blanks/viewer/field_element_view.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "blanks/archive/field_value.h"
#include "blanks/viewer/cell_entry_rules.h"
#include "blanks/viewer/field_cell_editor.h"
#include "core/day_seconds.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/calendar.h"

namespace {

constexpr std::uint16_t kTextBadNumber = 10378, kTextBadDate = 10379, kTextBadAccount = 10380,
                        kTextBadTime = 10454, kTextChooseDate = 10131;

bool CtrlHeld() { return GetKeyState(VK_CONTROL) < 0; }

std::string TrimmedRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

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
    ResetValue();
}

TFieldElementView::~TFieldElementView()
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
    const std::string name = FieldName().substr(0, 31);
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

bool TFieldElementView::AttachEditor(TViewerHost& host, bool attachLater)
{
    Host = &host;
    if (!IsInput())
        return false;
    if (attachLater)
        return false;
    if (!CellEditor) {
        auto* editor = new TFieldCellEditor(host, *this);
        CellEditor = editor;
        if (!editor->CreateHandle()) {
            CellEditor = nullptr;
            editor->Field = nullptr;
            delete editor;
            return false;
        }
        ShowWindow(editor->HWnd, SW_SHOWNA);
    }
    if (std::unique_ptr<TFieldValue> value = TypedFieldValue())
        ShowFieldValue(*value);
    return CellEditor != nullptr;
}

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
        editor->SetFirstLine(DayNumberToFieldText(Width, static_cast<DayNumber>(value.Slot() & 0xFFFF)));
        break;
    case FieldValueTime: editor->SetFirstLine(TimeText(value.Slot())); break;
    default: return false;
    }
    editor->ElementsChanged();
    editor->PackLists();
    CommitControl();
    editor->UpdateScroller();
    if (editor->HWnd)
        InvalidateRect(editor->HWnd, nullptr, TRUE);
    return true;
}

bool TFieldElementView::CommitControl()
{
    if (!IsInput() || !CellEditor || !Value)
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

bool TFieldElementView::EntryValid() { return !CellEditor || CellEditor->IsEntryValid(); }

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
    case kInputDate: text = kTextBadDate; break;
    case kInputAccount:
        if (PickAccount())
            return false;
        text = kTextBadAccount;
        break;
    case kInputTime: text = kTextBadTime; break;
    default: return false;
    }
    if (CellEditor)
        CellEditor->Beep();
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

// The calculator, the account list, the record list and library calls come
// with their own windows; until then the picks take nothing.
bool TFieldElementView::PickCalculator() { return false; }
bool TFieldElementView::PickAccount() { return false; }
bool TFieldElementView::PickDatabaseValue() { return false; }
bool TFieldElementView::CallFieldFunction() { return false; }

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
