/*
 * Turns a filled record list argument block into the settings of a list dialog. The operation word
 * gives the first option bits; one pass over the keyword options adds further bits and collects
 * texts and numbers. Limits are applied only after that pass, to the values that won. The
 * read-only clearing comes next, so it also overrules the operation word, and the handler bits
 * come last, untouched by it. A block without an option or handler list keeps the defaults for
 * that part.
 */
#include "script/builtins/record_list_settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/item_collection.h"
#include "core/option_list_bits.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/record_list_forms.h"
#include "script/runtime/list_handlers.h"

namespace {

enum OptionKind : std::uint8_t {
    OptionTopText = 1,
    OptionHelpFile = 2,
    OptionToggle = 3,
    OptionRows = 4,
    OptionStartAction = 5,
    OptionKeepText = 6,
    OptionColumn = 7,
    OptionRecordRows = 8,
    OptionNameWidth = 9,
    OptionValueWidth = 10,
    OptionReadOnly = 11,
};

int Rounded(long double x)
{
    // The negated test also catches NaN, which compares false and so becomes 1000000000. Anything
    // else out of range is cut to the same magnitude with its sign, so the conversion to int below
    // cannot overflow.
    if (!(std::fabs(x) < 1e9L))
        return x < 0 ? -1000000000 : 1000000000;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(double(x)));
}

std::uint32_t StartActionBit(const ShortStr& text)
{
    const ShortStr word = UpperShort(text);
    if (word.View() == "ADD")
        return olPostAdd;
    if (word.View() == "EDIT")
        return olPostModify;
    if (word.View() == "DELETE")
        return olPostDelete;
    // An unknown word adds no bit, yet the caller has already marked the option as seen, so a
    // later valid word is ignored too.
    return 0;
}

}  // namespace

TRecordListSettings RecordListSettingsOf(const void* block, bool readOnlyTable)
{
    TRecordListSettings s;
    const TBlock b(const_cast<void*>(block), RecordListParamsSize);
    // Low byte first: bytes 05 00 give 5, which is edit plus delete.
    const std::uint16_t operations =
        std::uint16_t(b.Byte(RecordListOperationsAt) | (b.Byte(RecordListOperationsAt + 1) << 8));
    s.Options = operations & (olModify | olAdd | olDelete | olToggleOn);
    bool topText = false, helpFile = false, column = false, startAction = false, readOnly = false;
    int rows = 15, recordRows = 10, nameWidth = 0, valueWidth = 0;
    if (auto* options = static_cast<TItemCollection*>(b.Pointer(RecordListOptionsAt)))
        for (std::int32_t i = 0; i < options->Count; ++i) {
            const auto* option = static_cast<const TListOption*>(options->ItemAt(i));
            const bool on = option->Value.Logical();
            switch (option->Kind) {
            case OptionTopText:
                if (!std::exchange(topText, true))
                    s.TopText = option->Value.Text;
                break;
            case OptionHelpFile:
                if (!std::exchange(helpFile, true))
                    s.HelpFile = option->Value.Text;
                break;
            case OptionColumn:
                if (!std::exchange(column, true))
                    s.InitialColumn = UpperShort(option->Value.Text);
                break;
            case OptionStartAction:
                if (!std::exchange(startAction, true))
                    s.Options |= StartActionBit(option->Value.Text);
                break;
            case OptionToggle: s.Options |= on ? olToggle : 0; break;
            case OptionKeepText: s.Options |= on ? olKeepColumn : 0; break;
            case OptionReadOnly: readOnly = readOnly || on; break;
            case OptionRows: rows = Rounded(option->Value.Number()); break;
            case OptionRecordRows: recordRows = Rounded(option->Value.Number()); break;
            case OptionNameWidth: nameWidth = Rounded(option->Value.Number()); break;
            case OptionValueWidth: valueWidth = Rounded(option->Value.Number()); break;
            // Named free values, kind 0, end here and leave the settings alone.
            default: break;
            }
        }
    // Row counts are pulled to the nearest limit: 3 becomes 5 and 80 becomes 50.
    s.VisibleRows = std::clamp(rows, 5, 50);
    s.RecordRows = std::clamp(recordRows, 1, 50);
    // Widths are not clamped: 0, 300 or no option at all gives the default. Since only the last
    // number is kept, 40 followed by 300 ends at 15.
    s.NameWidth = nameWidth >= 1 && nameWidth <= 255 ? nameWidth : 15;
    s.ValueWidth = valueWidth >= 1 && valueWidth <= 255 ? valueWidth : 35;
    // Both are needed: the option alone does not stop changes to a table that is not read-only.
    if (readOnly && readOnlyTable)
        s.Options &= ~std::uint32_t(olModify | olAdd | olDelete | olToggleOn);
    if (auto* handlers = static_cast<const TListHandlers*>(b.Pointer(RecordListHandlersAt))) {
        if (FindListHandler(*handlers, HandlerMark) != nullptr)
            s.Options |= olSelect;
        if (FindListHandler(*handlers, HandlerCommand1) != nullptr)
            s.Options |= olCommand175 | olListTitle;
        if (FindListHandler(*handlers, HandlerCommand2) != nullptr)
            s.Options |= olCommand176 | olListTitle;
    }
    return s;
}
