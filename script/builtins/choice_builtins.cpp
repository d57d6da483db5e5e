// The choice of a line from a text-lines object in the program's list
// dialog: the positional arguments and the options after ";" (a label
// above the list, a text for the dialog, the visible rows, the rights to
// add, change and delete lines).
#include <algorithm>
#include <cmath>

#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/choice_list_forms.h"
#include "script/compiler/constants.h"
#include "script/runtime/script_module.h"

namespace {

constexpr std::uint16_t kTextDialogFailed = 22155;
constexpr std::size_t kListAt = 0, kTitleAt = 4, kSecondTextAt = 260, kFirstNumberAt = 516, kInitialLineAt = 526,
                      kFlagsAt = 536, kOptionsAt = 540;
constexpr std::size_t kBlockSize = 544;
constexpr int kFewestRows = 5, kMostRows = 50;

// A number rounded into a range (a huge one stays at the range's end).
int RoundedWithin(long double x, int low, int high)
{
    if (!(x == x))
        return low;
    return int(std::lround(double(std::clamp<long double>(x, low, high))));
}

std::uint32_t RightsOf(const ShortStr& word)
{
    const ShortStr upper = UpperShort(word);
    if (upper == ShortStr("ADD"))
        return ListChoiceMayAdd;
    if (upper == ShortStr("EDIT"))
        return ListChoiceMayEdit;
    if (upper == ShortStr("DELETE"))
        return ListChoiceMayDelete;
    return 0;
}

// The options in the order written; a label and a dialog text keep their
// first value.
void ApplyOptions(const TItemCollection* options, TListChoice& choice)
{
    bool labelGiven = false, textGiven = false;
    for (std::int32_t i = 0; options != nullptr && i < options->Count; ++i) {
        const auto* option = static_cast<const TChoiceOption*>(options->Items[i]);
        switch (option->Kind) {
        case ChoiceOptionLabel:
            if (!labelGiven)
                choice.Label = option->Text;
            labelGiven = true;
            break;
        case ChoiceOptionText:
            if (!textGiven)
                choice.DialogText = option->Text;
            textGiven = true;
            break;
        case ChoiceOptionRows: choice.VisibleRows = RoundedWithin(option->Number, kFewestRows, kMostRows); break;
        case ChoiceOptionRights: choice.Flags |= RightsOf(option->Text); break;
        default: break;
        }
    }
}

}  // namespace

// The answer is the chosen line's number, 0 when cancelled.
LV_FUNCTION(FnChooseFromList)
{
    const TBlock b(block, kBlockSize);
    TListChoice choice;
    choice.Lines = static_cast<TTextVariable*>(b.Pointer(kListAt));
    choice.Title = b.Text(kTitleAt);
    choice.SecondText = b.Text(kSecondTextAt);
    choice.Flags = std::uint32_t(b.Int(kFlagsAt));
    const bool byteNumber = RealToByte(run, choice.FirstNumber, b.Number(kFirstNumberAt));
    choice.Initial = RoundedWithin(b.Number(kInitialLineAt) - 1, 0, 0x7FFFFFF);
    ApplyOptions(static_cast<const TItemCollection*>(b.Pointer(kOptionsAt)), choice);
    FreeChoiceListArgs(block);
    if (!byteNumber)
        return false;
    if (BuiltinHost.ChooseFromList == nullptr || !BuiltinHost.ChooseFromList(GetRunOwner(run), choice)) {
        ReportBuiltinError(run, kTextDialogFailed);
        return false;
    }
    return AnswerNumber(value, type, choice.Confirmed ? choice.Chosen + 1 : 0);
}
