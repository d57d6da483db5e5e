// Argument forms of the named field lists.
#include "script/builtins/field_list_forms.h"

#include <cstdint>
#include <memory>

#include "script/builtins/argument_source.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/constants.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"

namespace {

// Decides both how an argument is compiled and how ReadPart puts it into the block.
enum class TPartKind { Text, Byte, Integer, Variable };

// One argument after the list name: where it goes, what it is and its bit
// in the flag word.
struct TPart {
    std::size_t At;
    TPartKind Kind;
    std::uint16_t Bit;
    ValueType VariableType = TypeNone;
};

// Describes one argument block for all three steps, compiling, parsing and loading, so that they
// agree on offsets and bits. The list name is not among the parts, since each form starts with it
// at offset 0.
struct TFlaggedForm {
    std::uint16_t Size;
    std::size_t FlagsAt;
    int Required;  // parts that must be written
    // The list does not own its elements. They last because the forms in FormOf are static objects
    // initialised in place with braces.
    std::initializer_list<TPart> Parts;
};

// The offsets and bits are shared with the routines that read the blocks, so both sides must
// change together. Texts take 256 bytes, numbers and addresses 4: in the first form the last text
// starts at 1027, the position follows at 1283 and the block ends at 1287. Any form other than 144
// and 145 gets the removal layout.
const TFlaggedForm& FormOf(int form)
{
    static const TFlaggedForm field{1287, 512, 1,
                                    {{256, TPartKind::Text, 1},
                                     {514, TPartKind::Text, 2},
                                     {770, TPartKind::Byte, 4},
                                     {771, TPartKind::Text, 8},
                                     {1027, TPartKind::Text, 16},
                                     {1283, TPartKind::Integer, 32}}};
    static const TFlaggedForm properties{278, 260, 1,
                                         {{256, TPartKind::Integer, 0x20},
                                          {262, TPartKind::Variable, 0x02, TypeString},
                                          {266, TPartKind::Variable, 0x04, TypeNumber},
                                          {270, TPartKind::Variable, 0x08, TypeString},
                                          {274, TPartKind::Variable, 0x10, TypeString}}};
    static const TFlaggedForm removal{514, 256, 0, {{258, TPartKind::Text, 1}}};
    return form == 144 ? field : form == 145 ? properties : removal;
}

// Bytes and integers are both compiled as plain numbers; they are narrowed only when ReadPart
// fetches them.
ValueType ValueTypeOf(const TPart& part) { return part.Kind == TPartKind::Text ? TypeString : TypeNumber; }

// One part from a source that has values (constants or the run).
bool ReadPart(TArgumentSource& s, const TBlock& b, const TPart& part)
{
    switch (part.Kind) {
    case TPartKind::Text: {
        ShortStr text;
        if (!s.Text(text))
            return false;
        b.PutText(part.At, text);
        return true;
    }
    case TPartKind::Byte: {
        std::uint8_t value = 0;
        if (!s.Byte(value))
            return false;
        b.PutByte(part.At, value);
        return true;
    }
    case TPartKind::Integer: {
        std::int32_t value = 0;
        if (!s.Integer(value))
            return false;
        b.PutInt(part.At, value);
        return true;
    }
    case TPartKind::Variable: {
        TTypedValue* variable = s.Variable(part.VariableType);
        if (variable == nullptr)
            return false;
        b.PutPointer(part.At, variable);
        return true;
    }
    }
    return false;
}

}  // namespace

// The list name and the written parts go to a side buffer while the flag
// word is built; the word precedes them in the code.
template <int Form>
bool CompileFlaggedArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    // Optional parts end at the first missing comma, so none can be skipped to reach a later one.
    // For form 144 a list, a field and a caption set bits 1 and 2: the code gets the word 3, then
    // the three expressions.
    const TFlaggedForm& form = FormOf(Form);
    TOwnedCodeBuffer side = NewSideCodeBuffer();
    if (!side || !ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, side.get(), TypeString))
        return false;
    std::uint16_t flags = 0;
    int index = 0;
    for (const TPart& part : form.Parts) {
        if (index++ < form.Required) {
            if (!ExpectChar(compiler, ','))
                return false;
        } else if (!AcceptChar(compiler, ',')) {
            break;
        }
        // Variables are compiled by reference because the routine writes its results into them.
        const bool ok = part.Kind == TPartKind::Variable
                            ? CompileDesignator(compiler, side.get(), part.VariableType, DesignatorByReference)
                            : CompileExpressionOfType(compiler, side.get(), ValueTypeOf(part));
        if (!ok)
            return false;
        flags |= part.Bit;
    }
    // The side buffer is appended only now, since the word in front of it is not known until the
    // last argument has been compiled.
    return ExpectChar(compiler, ')') && CodeAppend(code, &flags, 2) && CodeAppendBuffer(side.get(), code);
}

template <int Form>
bool ParseFlaggedArgs(TScriptContext* module, void* block)
{
    // Reads the arguments straight from the source as constants and fills the block, following the
    // same comma rules as CompileFlaggedArgs.
    const TFlaggedForm& form = FormOf(Form);
    TConstantArguments s(module);
    const TBlock b(block, form.Size);
    ShortStr list;
    if (!s.Open() || !s.Text(list))
        return false;
    b.PutText(0, list);
    std::uint16_t flags = 0;
    int index = 0;
    for (const TPart& part : form.Parts) {
        if (index++ < form.Required) {
            if (!s.Next())
                return false;
        } else if (!AcceptChar(module, ',')) {
            break;
        }
        if (!ReadPart(s, b, part))
            return false;
        flags |= part.Bit;
    }
    // The word is stored byte by byte, low byte first, as the routines read it back.
    b.PutByte(form.FlagsAt, std::uint8_t(flags));
    b.PutByte(form.FlagsAt + 1, std::uint8_t(flags >> 8));
    return s.Close();
}

template <int Form>
bool LoadFlaggedArgs(TScriptContext* run, void* block)
{
    const TFlaggedForm& form = FormOf(Form);
    TRunArguments s(run);
    const TBlock b(block, form.Size);
    // The flag word comes first in the code and must be fetched before any argument, as it tells
    // which ones follow. Without an installed reader the load fails.
    const std::uint8_t* word =
        RunArgumentReaders.FetchCode != nullptr ? RunArgumentReaders.FetchCode(run, 2) : nullptr;
    if (word == nullptr)
        return false;
    const std::uint16_t flags = std::uint16_t(word[0] | (word[1] << 8));
    ShortStr list;
    if (!s.Text(list))
        return false;
    b.PutText(0, list);
    b.PutByte(form.FlagsAt, std::uint8_t(flags));
    b.PutByte(form.FlagsAt + 1, std::uint8_t(flags >> 8));
    // Walks the parts in the order in which they were compiled. Reordering a form's parts would
    // make code compiled earlier load its values into the wrong places.
    for (const TPart& part : form.Parts)
        if ((flags & part.Bit) != 0 && !ReadPart(s, b, part))
            return false;
    return !s.Failed();
}

// The template bodies are visible only in this source, so each form used elsewhere has to be
// instantiated here. A new form needs its three lines as well as a layout in FormOf.
template bool ParseFlaggedArgs<144>(TScriptContext*, void*);
template bool ParseFlaggedArgs<145>(TScriptContext*, void*);
template bool ParseFlaggedArgs<147>(TScriptContext*, void*);
template bool CompileFlaggedArgs<144>(TScriptContext*, TCodeBuffer*);
template bool CompileFlaggedArgs<145>(TScriptContext*, TCodeBuffer*);
template bool CompileFlaggedArgs<147>(TScriptContext*, TCodeBuffer*);
template bool LoadFlaggedArgs<144>(TScriptContext*, void*);
template bool LoadFlaggedArgs<145>(TScriptContext*, void*);
template bool LoadFlaggedArgs<147>(TScriptContext*, void*);
