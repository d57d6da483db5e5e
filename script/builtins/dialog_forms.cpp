// Argument forms of dialog and period built-ins.
#include "script/builtins/dialog_forms.h"

#include <memory>

#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/constants.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_messages.h"
#include "accounting/typed_value.h"

namespace {

// Handles the argument lists of several dialog and period built-ins in three settings: compiling
// source into code, storing constant tokens straight into a parameter block, and filling a block
// from compiled code at run time. What a Compile function appends, the matching Load function
// reads back, so the order of values and marker bytes has to change on both sides together. Parse
// and Load fill the same block offsets. The two Fill functions cover the settings through one
// TArgumentSource instead of three separate functions.
constexpr std::uint16_t EditTextSize = 784;

// The optional arguments of the text editor after the text lines, in the
// order written, with their places and types; bit i of the code's byte says
// that the i-th follows.
struct TEditTextPart {
    std::size_t At;
    ValueType Type;
};
// The row index is also the bit number, so moving a row changes the meaning of code already
// compiled. Arguments can be left out only from the end: text lines, prompt and title set bits 0
// and 1, a byte of 3.
constexpr TEditTextPart EditTextParts[] = {
    {256, TypeString}, {0, TypeString}, {512, TypeString}, {776, TypeNumber}, {772, TypeNumber}, {780, TypeNumber},
};
constexpr std::size_t EditTextLinesAt = 768;

void PutPart(const TBlock& b, const TEditTextPart& part, const ValueBuffer& value)
{
    if (part.Type == TypeString)
        b.PutText(part.At, value.Text);
    else
        b.PutInt(part.At, RoundToInt32(value.Number()));
}

constexpr std::uint16_t TextExpectedWord = 14633, TextOrWord = 14647;
constexpr std::uint16_t KeywordWorkingDate = 17447, KeywordFirstDay = 17448, KeywordLastDay = 17449;

}  // namespace

// "(" text lines [ "," prompt [ "," title [ "," options [ "," height
// [ "," width [ "," maximum length ]]]]]] ")".
bool CompileEditTextArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeTextLines))
        return false;
    // The byte of bits stands before the parts in the code but is complete only after the last
    // one, so the parts wait in a side buffer.
    TOwnedCodeBuffer side = NewSideCodeBuffer();
    if (!side)
        return false;
    std::uint8_t present = 0;
    // The bound is tested before the comma: after six parts a further comma stays unread and the
    // check for the closing parenthesis fails on it.
    for (std::size_t i = 0; i < std::size(EditTextParts) && AcceptChar(compiler, ','); ++i) {
        if (!CompileExpressionOfType(compiler, side.get(), EditTextParts[i].Type))
            return false;
        present |= std::uint8_t(1u << i);
    }
    return CodeAppend(code, &present, 1) && CodeAppendBuffer(side.get(), code) && ExpectChar(compiler, ')');
}

bool ParseEditTextArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, EditTextSize);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeTextLines))
        return false;
    b.PutPointer(EditTextLinesAt, value.Object());
    for (std::size_t i = 0; i < std::size(EditTextParts) && AcceptChar(module, ','); ++i) {
        if (!ExpectToken(module, value, EditTextParts[i].Type))
            return false;
        PutPart(b, EditTextParts[i], value);
    }
    return ExpectChar(module, ')');
}

bool LoadEditTextArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, EditTextSize);
    ValueBuffer value;
    std::uint8_t present = 0;
    // Same order as compiled: text lines, byte, then the marked parts. With a byte of 3 the loop
    // reads prompt and title and takes nothing from the code for the other four rows.
    if (!s.Value(value, TypeTextLines) || !s.CodeByte(present))
        return false;
    b.PutPointer(EditTextLinesAt, value.Object());
    for (std::size_t i = 0; i < std::size(EditTextParts); ++i) {
        if ((present & (1u << i)) == 0)
            continue;
        if (!s.Value(value, EditTextParts[i].Type))
            return false;
        PutPart(b, EditTextParts[i], value);
    }
    return true;
}

// [ "(" file name [ "," title [ "," filter name "," filter pattern ] ] ")" ]:
// an inline byte before each optional part.
bool FillOpenFileForm(TArgumentSource& s, const TBlock& b)
{
    // A missing parenthesis and a failed read both give false here; Failed tells them apart, so a
    // call without arguments succeeds.
    if (!s.OptionalOpen())
        return !s.Failed();
    ShortStr text;
    if (!s.Text(text))
        return false;
    b.PutText(0, text);
    if (s.MoreWithFlag(nullptr)) {
        if (!s.Text(text))
            return false;
        b.PutText(256, text);
        if (s.MoreWithFlag(nullptr)) {
            ShortStr pattern;
            // Filter name and pattern come as a pair: once the name is announced the pattern is
            // required, and neither is stored until both are read.
            if (!s.Text(text) || !s.Next() || !s.Text(pattern))
                return false;
            b.PutText(512, text);
            b.PutText(768, pattern);
        }
    }
    // MoreWithFlag can also answer false because of a failure, hence the test before closing.
    return !s.Failed() && s.Close();
}

// [ "(" working | first | last ")" ]: the item as an inline byte, read from
// version 1.010 on (older programs: the working date).
bool FillPeriodItemForm(TArgumentSource& s, const TBlock& b)
{
    std::uint8_t item = 1;
    if (!s.AtRunTime()) {
        TScriptContext* module = s.Module();
        if (AcceptChar(module, '(')) {
            item = AcceptKeyword(module, KeywordWorkingDate)  ? 1
                   : AcceptKeyword(module, KeywordFirstDay) ? 2
                   : AcceptKeyword(module, KeywordLastDay)  ? 3
                                                             : 0;
            if (item == 0) {
                const std::string text = LoadResString(TextExpectedWord).Str() + " " +
                                         LoadResString(KeywordWorkingDate).Str() + ", " +
                                         LoadResString(KeywordFirstDay).Str() + " " + LoadResString(TextOrWord).Str() +
                                         " " + LoadResString(KeywordLastDay).Str();
                ReportCompileError(module, ShortStr(text));
                return false;
            }
            if (!ExpectChar(module, ')'))
                return false;
        }
    } else if (RunArgumentReaders.CodeVersionAtLeast != nullptr &&
               !RunArgumentReaders.CodeVersionAtLeast(s.Module(), "1.010")) {
        // Such code has no item byte, so returning before CodeChoice keeps the reader from taking
        // a byte that belongs to what follows. When no version check is installed, the byte is
        // expected.
        b.PutByte(0, 1);
        return true;
    }
    // All settings meet here with item 1 to 3 from the source, or with a byte from the code that
    // still has to prove its range.
    if (!s.CodeChoice(item) || item < 1 || item > 3)
        return false;
    b.PutByte(0, item);
    return true;
}

// "(" variable ")": an existing variable of any type, never declared here.
bool CompileValueTypeArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    return ExpectChar(compiler, '(') && CompileDesignator(compiler, code, TypeNone, DesignatorNoDeclaration) &&
           ExpectChar(compiler, ')');
}

bool ParseValueTypeArgs(TScriptContext* module, void* block)
{
    TConstantArguments s(module);
    if (!s.Open())
        return false;
    TTypedValue* variable = s.Variable(TypeNone);
    // A missing variable fails here, while LoadValueTypeArgs turns it into TypeNone and still
    // succeeds.
    if (variable == nullptr)
        return false;
    TBlock(block, 1).PutByte(0, variable->Type);
    return s.Close();
}

bool LoadValueTypeArgs(TScriptContext* run, void* block)
{
    TTypedValue* variable =
        RunArgumentReaders.LoadVariable != nullptr ? RunArgumentReaders.LoadVariable(run, TypeNone) : nullptr;
    TBlock(block, 1).PutByte(0, variable != nullptr ? variable->Type : TypeNone);
    return true;
}

// [ "(" [ title [ "," initial folder ] ] ")" ]: a byte counts the texts
// written.
namespace {

constexpr std::uint16_t FolderDialogSize = 512;
constexpr std::uint8_t MaxFolderDialogTexts = 2;

// The texts inside the parentheses through readText; count receives how
// many there were.
template <typename ReadText>
bool FolderDialogTexts(TScriptContext* module, std::uint8_t& count, ReadText readText)
{
    count = 0;
    // No parentheses and an empty pair both succeed with count 0.
    if (!AcceptChar(module, '(') || AcceptChar(module, ')'))
        return true;
    do {
        // Tested before reading, so a third text is refused at its first token and readText gets
        // no index above 1.
        if (count == MaxFolderDialogTexts) {
            ReportUnexpectedToken(module);
            return false;
        }
        if (!readText(count))
            return false;
        ++count;
    } while (AcceptChar(module, ','));
    return ExpectChar(module, ')');
}

}  // namespace

bool CompileFolderDialogArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    // The count goes into the code ahead of the texts, yet is final only after FolderDialogTexts
    // has run; the chain below relies on its left-to-right order for that.
    TOwnedCodeBuffer texts = NewSideCodeBuffer();
    std::uint8_t count = 0;
    return texts &&
           FolderDialogTexts(compiler, count,
                             [&](int) { return CompileExpressionOfType(compiler, texts.get(), TypeString); }) &&
           CodeAppend(code, &count, 1) && CodeAppendBuffer(texts.get(), code);
}

bool ParseFolderDialogArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, FolderDialogSize);
    std::uint8_t count = 0;
    return FolderDialogTexts(module, count, [&](int i) {
        ValueBuffer value;
        if (!ExpectToken(module, value, TypeString))
            return false;
        b.PutText(std::size_t(i) * 256, value.Text);
        return true;
    });
}

bool LoadFolderDialogArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, FolderDialogSize);
    std::uint8_t count = 0;
    // Text i is stored at i * 256, so a third one would start at 512, just past the end of the
    // block.
    if (!s.CodeByte(count) || count > MaxFolderDialogTexts)
        return false;
    for (std::uint8_t i = 0; i < count; ++i) {
        ShortStr text;
        if (!s.Text(text))
            return false;
        b.PutText(std::size_t(i) * 256, text);
    }
    return true;
}
