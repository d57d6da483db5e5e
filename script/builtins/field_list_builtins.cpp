// Scripts build the named field lists of record lists field by field, read
// them back, count them and remove fields or whole lists.
#include <algorithm>

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/named_field_lists.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/script_messages.h"

namespace {

constexpr std::uint16_t TextFieldInList = 22330;

// Puts the flag word together low byte first, the order in which the argument forms store it:
// bytes 0x06, 0x00 give 0x0006, the bits for caption and width.
std::uint16_t Flags(const TBlock& b, std::size_t at) { return std::uint16_t(b.Byte(at) | (b.Byte(at + 1) << 8)); }

// The first field of the name, compared without regard to case.
TFieldListEntries::iterator FindFieldInList(TFieldListEntries& list, const ShortStr& name)
{
    return std::find_if(list.begin(), list.end(), [&name](const TFieldListEntry& entry) {
        return CompareShortNoCase(ShortStr(entry.Field), name) == 0;
    });
}

}  // namespace

LV_PROCEDURE(ProcAddField)
{
    const TBlock b(block, 1287);
    const ShortStr listName = b.Text(0), field = b.Text(256);
    const std::uint16_t given = Flags(b, 512);
    TFieldListEntries* list = FindFieldList(listName.View(), true);
    if (list == nullptr)
        return false;
    // Field names are unique within a list regardless of case, which is why the other routines can
    // stop at the first match.
    if (FindFieldInList(*list, field) != list->end()) {
        ReportRuntimeError(run, FormatShort2(LoadResString(TextFieldInList), field, listName));
        return false;
    }
    TFieldListEntry entry;
    entry.Field = field.Str();
    // Parts whose bit is clear keep the entry's defaults, and their places in the block are not
    // read. Bit 0x01 needs no test because the field name is a required argument.
    if (given & 0x02)
        entry.Caption = b.Text(514).Str();
    if (given & 0x04)
        entry.Width = b.Byte(770);
    if (given & 0x08)
        entry.Flags = FieldListFlagsOfLetters(b.Text(771).View());
    if (given & 0x10)
        entry.Hint = b.Text(1027).Str();
    // Positions count from 1. In a list of three fields 1 to 4 insert at that place, 4 being the
    // end; 0, negative numbers and 5 or more append.
    const std::int32_t position = (given & 0x20) ? b.Int(1283) : 0;
    if (position >= 1 && std::size_t(position) <= list->size() + 1)
        list->insert(list->begin() + (position - 1), std::move(entry));
    else
        list->push_back(std::move(entry));
    return true;
}

// Returns the name of the n-th field, counted from 1, and copies its other properties to the
// variables the script passed. An unknown list or a number out of range gives an empty text and
// leaves the variables as they were.
LV_FUNCTION(FnFieldInfo)
{
    const TBlock b(block, 278);
    TFieldListEntries* list = FindFieldList(b.Text(0).View(), false);
    const std::int32_t n = b.Int(256);
    if (list == nullptr || n < 1 || std::size_t(n) > list->size())
        return AnswerText(value, type, ShortStr());
    const TFieldListEntry& entry = (*list)[std::size_t(n - 1)];
    const std::uint16_t given = Flags(b, 260);
    // Pairs each flag bit with the offset of the variable's address in the block; both must agree
    // with the layout of form 145.
    const struct {
        std::uint16_t Bit;
        std::size_t At;
    } stores[] = {{0x02, 262}, {0x04, 266}, {0x08, 270}, {0x10, 274}};
    for (const auto& store : stores) {
        auto* variable = static_cast<TTypedValue*>(b.Pointer(store.At));
        if ((given & store.Bit) == 0 || variable == nullptr)
            continue;
        ValueBuffer stored;
        ValueType storedType = TypeString;
        if (store.Bit == 0x04) {
            stored.SetNumber(entry.Width);
            storedType = TypeNumber;
        } else {
            stored.Text = ShortStr(store.Bit == 0x02   ? entry.Caption
                                   : store.Bit == 0x08 ? FieldListLettersOfFlags(entry.Flags)
                                                       : entry.Hint);
        }
        // A failed store ends the call, but variables filled earlier in the loop keep their new
        // values.
        if (!StoreVariableValue(run, variable, stored, storedType))
            return false;
    }
    return AnswerText(value, type, ShortStr(entry.Field));
}

LV_FUNCTION(FnFieldCount)
{
    (void)run;
    // An unknown list counts as having 0 fields.
    const TFieldListEntries* list = FindFieldList(TBlock(block, 256).Text(0).View(), false);
    return AnswerNumber(value, type, list != nullptr ? static_cast<long double>(list->size()) : 0);
}

LV_PROCEDURE(ProcRemoveField)
{
    (void)run;
    const TBlock b(block, 514);
    const ShortStr listName = b.Text(0);
    TFieldListEntries* list = FindFieldList(listName.View(), false);
    // Removing from a list that does not exist is not an error, nor is naming a field it lacks.
    if (list == nullptr)
        return true;
    // No field name was written, so the whole list goes.
    if ((Flags(b, 256) & 0x01) == 0) {
        DeleteFieldList(listName.View());
        return true;
    }
    const auto found = FindFieldInList(*list, b.Text(258));
    if (found != list->end()) {
        list->erase(found);
        // A list does not outlive its last field. After this call the list pointer must not be
        // used again.
        if (list->empty())
            DeleteFieldList(listName.View());
    }
    return true;
}
