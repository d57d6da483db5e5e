// The named field lists that record list windows take their columns from:
// a field added with its properties, a field's properties read back, the
// count of a list, a field or a whole list removed.
#include "accounting/field_lists.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/script_messages.h"

namespace {

constexpr std::uint16_t kTextFieldTwice = 22330;

// Which optional arguments were written.
enum : std::uint16_t {
    kGivenCaption = 0x02, kGivenWidth = 0x04, kGivenAttributes = 0x08, kGivenHint = 0x10, kGivenPosition = 0x20,
    kGivenField = 0x01,
};

std::uint16_t Flags(const TBlock& b, std::size_t at) { return std::uint16_t(b.Byte(at) | (b.Byte(at + 1) << 8)); }

bool StoreText(TScriptContext* run, void* variable, const std::string& text)
{
    ValueBuffer value;
    value.Text = ShortStr(text);
    return StoreVariableValue(run, static_cast<TTypedValue*>(variable), value, TypeString);
}

}  // namespace

LV_PROCEDURE(ProcAddField)
{
    const TBlock b(block, 1287);
    const std::string listName = b.Text(0).Str(), name = b.Text(256).Str();
    const std::uint16_t given = Flags(b, 512);
    TFieldList* list = FindOrCreateFieldList(listName, true);
    if (list == nullptr)
        return false;
    if (FindFieldInList(*list, name) >= 0) {
        ReportRuntimeError(run, FormatShort2(LoadResString(kTextFieldTwice), ShortStr(name), ShortStr(listName)));
        return false;
    }
    TFieldListItem field;
    field.Name = name;
    if (given & kGivenCaption)
        field.Caption = b.Text(514).Str();
    if (given & kGivenWidth)
        field.Width = b.Byte(770);
    if (given & kGivenAttributes)
        field.Attributes = FieldAttributesFromLetters(b.Text(771).Str());
    if (given & kGivenHint)
        field.Hint = b.Text(1027).Str();
    // A place outside 1 .. count + 1 appends.
    const std::int32_t position = (given & kGivenPosition) ? b.Int(1283) : 0;
    if (position >= 1 && std::size_t(position) <= list->Fields.size() + 1)
        list->Fields.insert(list->Fields.begin() + (position - 1), std::move(field));
    else
        list->Fields.push_back(std::move(field));
    return true;
}

// Without the list or the field: the empty string, the variables untouched.
LV_FUNCTION(FnFieldInfo)
{
    const TBlock b(block, 278);
    const TFieldList* list = FindOrCreateFieldList(b.Text(0).Str(), false);
    const std::int32_t index = b.Int(256);
    if (list == nullptr || index < 1 || std::size_t(index) > list->Fields.size())
        return AnswerText(value, type, ShortStr());
    const TFieldListItem& field = list->Fields[std::size_t(index - 1)];
    const std::uint16_t given = Flags(b, 260);
    if ((given & kGivenCaption) && !StoreText(run, b.Pointer(262), field.Caption))
        return false;
    if (given & kGivenWidth) {
        ValueBuffer width;
        width.SetNumber(field.Width);
        if (!StoreVariableValue(run, static_cast<TTypedValue*>(b.Pointer(266)), width, TypeNumber))
            return false;
    }
    if ((given & kGivenAttributes) && !StoreText(run, b.Pointer(270), FieldAttributeLetters(field.Attributes)))
        return false;
    if ((given & kGivenHint) && !StoreText(run, b.Pointer(274), field.Hint))
        return false;
    return AnswerText(value, type, ShortStr(field.Name));
}

LV_FUNCTION(FnFieldCount)
{
    (void)run;
    const TFieldList* list = FindOrCreateFieldList(TBlock(block, 256).Text(0).Str(), false);
    return AnswerNumber(value, type, list != nullptr ? static_cast<long double>(list->Fields.size()) : 0);
}

// A list left without fields goes; a missing list or field changes nothing.
LV_PROCEDURE(ProcRemoveField)
{
    (void)run;
    const TBlock b(block, 514);
    const std::string listName = b.Text(0).Str();
    TFieldList* list = FindOrCreateFieldList(listName, false);
    if (list == nullptr)
        return true;
    if ((Flags(b, 256) & kGivenField) == 0) {
        DeleteFieldList(listName);
        return true;
    }
    const int at = FindFieldInList(*list, b.Text(258).Str());
    if (at < 0)
        return true;
    list->Fields.erase(list->Fields.begin() + at);
    if (list->Fields.empty())
        DeleteFieldList(listName);
    return true;
}
