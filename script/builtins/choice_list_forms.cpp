// The choice from a list: positional arguments and named options.
#include "script/builtins/choice_list_forms.h"

#include <memory>
#include <new>

#include "core/item_collection.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_messages.h"

namespace {

// The options pointer at 540 is the last field, which leaves it four bytes up to the block's end
// at 544.
constexpr std::uint16_t ChoiceListSize = 544;
constexpr std::size_t OptionsAt = 540, FlagsAt = 536;
constexpr int PositionalCount = 8;
// The number of options is written to the code as a single byte, so 255 is the most it can tell;
// one more would wrap the count to 0.
constexpr int MaxOptions = 255;

// The types of the positional arguments after the list, in their order.
constexpr ValueType PositionalTypes[PositionalCount] = {TypeString, TypeString, TypeNumber, TypeNumber,
                                                        TypeLogical, TypeLogical, TypeLogical, TypeLogical};
// Only the first four positional arguments have a place of their own. Those with index 4 to 7 are
// bits of the flags, and looking them up here would read past the array.
constexpr std::size_t PositionalAt[4] = {4, 260, 516, 526};

struct TOptionName {
    std::uint16_t TextId;
    std::uint8_t Kind;
    ValueType Type;
};
// The kind byte goes into the compiled code, and at run time the value's type is looked up from it
// again. Changing the kind or the type of an existing row makes programs already compiled read
// their options wrongly.
constexpr TOptionName OptionNames[] = {
    {17510, ChoiceOptionLabel, TypeString},
    {17511, ChoiceOptionText, TypeString},
    {17531, ChoiceOptionRows, TypeNumber},
    {17554, ChoiceOptionRights, TypeString},
};

// Gives nullptr for a kind that is not in the table. LoadChoiceListArgs then gives up, since it
// cannot know what type of value follows in the code.
const TOptionName* OptionOfKind(std::uint8_t kind)
{
    for (const TOptionName& option : OptionNames)
        if (option.Kind == kind)
            return &option;
    return nullptr;
}

// ";" name "=": the option named, or the compile error with the name.
const TOptionName* OptionName(TScriptContext* module)
{
    ShortStr name;
    if (!ReadIdentifier(module, name, LongNameLimit))
        return nullptr;
    // The name is matched before "=" is asked for, so an unknown word is reported as an unknown
    // option and not as a missing "=".
    for (const TOptionName& option : OptionNames)
        if (LoadResString(option.TextId).View() == name.View())
            return ExpectChar(module, '=') ? &option : nullptr;
    ReportCompileError(module, name + " " + LoadResString(TextUnknownOption).View());
    return nullptr;
}

bool AddOption(TOwnedItemList& list, std::uint8_t kind, ValueType type, const ValueBuffer& value)
{
    // The list is made with the first option, so a call without options leaves a null pointer in
    // the block, which ApplyOptions accepts.
    if (!list)
        list = NewItemList();
    // When the list could not be made no option is created either, so the one test below covers
    // both failures.
    auto* option = list ? new (std::nothrow) TChoiceOption : nullptr;
    if (option == nullptr)
        return false;
    option->Kind = kind;
    option->Type = type;
    if (type == TypeNumber)
        option->Number = value.Number();
    else
        option->Text = value.Text;
    list->AddItem(option);
    return true;
}

// The defaults of the block.
void PutDefaults(const TBlock& b)
{
    b.PutText(4, LoadResString(TextChoiceTitle));
    b.PutText(260, ShortStr());
    b.PutNumber(516, 0);
    // Scripts count lines from 1: FnChooseFromList takes 1 off, so this default becomes index 0,
    // the first line.
    b.PutNumber(526, 1);
    // The flags must be zero before the first logical arrives, because PutPositional only adds
    // bits to them.
    b.PutInt(FlagsAt, 0);
}

// A positional argument's value into the block.
void PutPositional(const TBlock& b, int index, const ValueBuffer& value)
{
    if (index < 2)
        b.PutText(PositionalAt[index], value.Text);
    else if (index < 4)
        b.PutNumber(PositionalAt[index], value.Number());
    else if (value.Logical())
        b.PutInt(FlagsAt, b.Int(FlagsAt) | (1 << (index - 4)));
}

}  // namespace

bool CompileChoiceListArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeTextLines))
        return false;
    int given = 0;
    // Arguments can be left out only from the end: the first missing comma ends the loop, and the
    // rest are marked absent below. With two given, the code holds 1, value, 1, value and then six
    // zero bytes.
    while (given < PositionalCount && AcceptChar(compiler, ',')) {
        const std::uint8_t present = 1;
        if (!CodeAppend(code, &present, 1) || !CompileExpressionOfType(compiler, code, PositionalTypes[given]))
            return false;
        ++given;
    }
    for (const std::uint8_t absent = 0; given < PositionalCount; ++given)
        if (!CodeAppend(code, &absent, 1))
            return false;
    // The options are compiled into a side buffer because their count, known only after the last
    // one, stands before them in the code.
    TOwnedCodeBuffer options = NewSideCodeBuffer();
    if (!options)
        return false;
    std::uint8_t count = 0;
    while (AcceptChar(compiler, ';')) {
        // The test comes before the next name is read, so the 256th option is refused while the
        // count still fits its byte.
        if (count == MaxOptions) {
            ReportUnexpectedToken(compiler);
            return false;
        }
        const TOptionName* option = OptionName(compiler);
        if (option == nullptr || !CodeAppend(options.get(), &option->Kind, 1) ||
            !CompileExpressionOfType(compiler, options.get(), option->Type))
            return false;
        ++count;
    }
    return ExpectChar(compiler, ')') && CodeAppend(code, &count, 1) && CodeAppendBuffer(options.get(), code);
}

bool ParseChoiceListArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, ChoiceListSize);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeTextLines))
        return false;
    // The defaults go in first, so that an argument left out needs no further step and one that is
    // given overwrites its default.
    PutDefaults(b);
    // The list is taken out of the buffer at once, since the same buffer receives the next
    // argument.
    b.PutPointer(0, value.Object());
    for (int given = 0; given < PositionalCount && AcceptChar(module, ','); ++given) {
        if (!ExpectToken(module, value, PositionalTypes[given]))
            return false;
        PutPositional(b, given, value);
    }
    // Until the closing ")" is accepted the options belong to this variable, so each early return
    // frees those already read.
    TOwnedItemList options;
    while (AcceptChar(module, ';')) {
        if (options && options->Count == MaxOptions) {
            ReportUnexpectedToken(module);
            return false;
        }
        const TOptionName* option = OptionName(module);
        if (option == nullptr || !ExpectToken(module, value, option->Type) ||
            !AddOption(options, option->Kind, option->Type, value))
            return false;
    }
    if (!ExpectChar(module, ')'))
        return false;
    // From here the block owns the list and FreeChoiceListArgs has to free it. Without options
    // this stores a null pointer.
    b.PutPointer(OptionsAt, options.release());
    return true;
}

// Options exist in programs from 1.016 on.
bool LoadChoiceListArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, ChoiceListSize);
    ValueBuffer value;
    if (!s.Value(value, TypeTextLines))
        return false;
    PutDefaults(b);
    b.PutPointer(0, value.Object());
    // All eight presence bytes are read, even after an absent one, because the compiler writes all
    // eight.
    for (int i = 0; i < PositionalCount; ++i) {
        std::uint8_t present = 0;
        if (!s.CodeByte(present))
            return false;
        if (present == 0)
            continue;
        if (!s.Value(value, PositionalTypes[i]))
            return false;
        PutPositional(b, i, value);
    }
    TOwnedItemList options;
    // Without a version reader the code is taken to have options.
    const bool withOptions = RunArgumentReaders.CodeVersionAtLeast == nullptr ||
                             RunArgumentReaders.CodeVersionAtLeast(run, "1.016");
    // The count stays 0 for older programs. Their code has no count byte, and reading one would
    // swallow a byte that belongs to what follows.
    std::uint8_t count = 0;
    if (withOptions && !s.CodeByte(count))
        return false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        const TOptionName* option = s.CodeByte(kind) ? OptionOfKind(kind) : nullptr;
        if (option == nullptr || !s.Value(value, option->Type) || !AddOption(options, kind, option->Type, value))
            return false;
    }
    b.PutPointer(OptionsAt, options.release());
    return true;
}

// Only the option list is freed here. Whatever is needed from it must be copied out before, as
// FnChooseFromList does through ApplyOptions.
void FreeChoiceListArgs(void* block) { FreeItemListAt(block, ChoiceListSize, OptionsAt); }
