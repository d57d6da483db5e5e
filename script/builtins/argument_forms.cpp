// Registration of the argument forms, their handlers written once for
// constants and byte code, and the method-form rows.
#include "script/builtins/argument_forms.h"

#include <memory>
#include <new>
#include <vector>

#include "core/number_text.h"
#include "core/res_text.h"
#include "core/path_names.h"
#include "core/text_ops.h"
#include "script/builtins/accounting_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/ask_value_forms.h"
#include "script/builtins/choice_list_forms.h"
#include "script/builtins/record_list_forms.h"
#include "script/builtins/compile_arguments.h"
#include "script/builtins/database_forms.h"
#include "script/builtins/dialog_forms.h"
#include "script/builtins/field_list_forms.h"
#include "script/builtins/member_call_forms.h"
#include "script/builtins/module_request_forms.h"
#include "script/builtins/operation_dialog_forms.h"
#include "script/builtins/print_forms.h"
#include "script/builtins/spreadsheet_forms.h"
#include "script/builtins/program_forms.h"
#include "script/builtins/table_list_forms.h"
#include "script/builtins/eval_builtins.h"
#include "script/builtins/text_file.h"
#include "script/builtins/text_lines_access.h"
#include "script/builtins/word_text.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "accounting/typed_value.h"

bool (*RegisterChartMethodForms)() = nullptr;

void ReportArgumentTypeNotAllowed(TScriptContext* module, TypeSet allowed)
{
    ShortStr names;
    TypeSetNames(allowed, names);
    ShortStr text = LoadResString(TextArgumentTypeNotAllowed);
    text += " ";
    text += names.View();
    ReportRuntimeError(module, text);
}

namespace {

struct TFormSize {
    int Id;
    std::uint16_t Size;
};

// Every form id of the registry with its parameter-block size.
const TFormSize FormSizes[] = {
    {1, 10}, {2, 256}, {3, 2}, {4, 515}, {5, 12}, {6, 258}, {7, 4}, {8, 266},
    {9, 513}, {10, 259}, {11, 6}, {12, 20}, {13, 20}, {14, 13}, {15, 13}, {16, 13},
    {17, 5}, {18, 548}, {19, 256}, {20, 257}, {21, 257}, {22, 512}, {23, 14}, {24, 1},
    {25, 1}, {26, 261}, {27, 514}, {28, 284}, {29, 284}, {32, 512}, {33, 1024}, {34, 512},
    {35, 896}, {36, 1}, {37, 340}, {38, 5}, {39, 20}, {40, 302}, {41, 50}, {42, 533},
    {43, 4}, {44, 10}, {46, 261}, {47, 15}, {48, 1}, {49, 14}, {50, 256}, {51, 262},
    {52, 513}, {53, 260}, {54, 513}, {55, 259}, {56, 4}, {57, 266}, {58, 544}, {59, 904},
    {60, 5}, {61, 773}, {62, 513}, {63, 516}, {64, 10}, {65, 30}, {66, 769}, {67, 4},
    {68, 257}, {69, 768}, {70, 1}, {71, 2}, {72, 6}, {73, 548}, {74, 513}, {75, 512},
    {77, 588}, {78, 309}, {79, 522}, {80, 772}, {81, 1024}, {82, 264}, {83, 256}, {84, 513},
    {85, 516}, {86, 512}, {87, 512}, {88, 516}, {89, 516}, {90, 768}, {91, 513}, {92, 773},
    {93, 768}, {94, 772}, {95, 780}, {96, 776}, {97, 512}, {98, 516}, {99, 512}, {100, 522},
    {101, 270}, {102, 270}, {103, 512}, {104, 1280}, {105, 768}, {106, 512}, {107, 1}, {108, 4},
    {109, 1024}, {110, 768}, {111, 512}, {112, 769}, {113, 513}, {114, 517}, {115, 516}, {116, 260},
    {117, 264}, {118, 276}, {119, 266}, {120, 264}, {121, 272}, {122, 768}, {123, 258}, {124, 513},
    {125, 306}, {126, 260}, {127, 517}, {128, 776}, {129, 1024}, {130, 524}, {131, 260}, {132, 512},
    {133, 1}, {134, 512}, {135, 260}, {136, 516}, {137, 260}, {138, 516}, {139, 512}, {140, 9},
    {141, 4}, {142, 4}, {143, 512}, {144, 1287}, {145, 278}, {146, 256}, {147, 514}, {148, 4},
    {149, 1068}, {150, 8}, {151, 4}, {152, 260}, {153, 260}, {154, 516}, {155, 784}, {156, 268},
    {157, 1281}, {158, 260}, {159, 260},
};
constexpr int ChartFormId = 150;

using FormFill = bool (*)(TArgumentSource& source, const TBlock& block);

template <FormFill Fill, std::uint16_t Size>
bool ParseWith(TScriptContext* module, void* block)
{
    TConstantArguments source(module);
    return Fill(source, TBlock(block, Size)) && !source.Failed();
}

template <FormFill Fill, std::uint16_t Size>
bool LoadWith(TScriptContext* run, void* block)
{
    TRunArguments source(run);
    return Fill(source, TBlock(block, Size)) && !source.Failed();
}

// Compiling fills a scratch block nobody reads: only the code counts.
template <FormFill Fill, std::uint16_t Size>
bool CompileWith(TScriptContext* compiler, TCodeBuffer* code)
{
    std::vector<std::uint8_t> scratch(Size);
    TCompileArguments source(compiler, code);
    return Fill(source, TBlock(scratch.data(), Size)) && !source.Failed();
}

void ReportNotAllowedType(TArgumentSource& source, TypeSet allowed)
{
    ReportArgumentTypeNotAllowed(source.Module(), allowed);
}

std::int32_t ModuleDecimals(TScriptContext* module) { return module != nullptr ? module->Decimals : 2; }

// ---- pieces shared by the forms ----------------------------------------------

bool NumberAt(TArgumentSource& s, const TBlock& b, std::size_t at)
{
    long double x = 0;
    if (!s.Number(x))
        return false;
    b.PutNumber(at, x);
    return true;
}

bool TextAt(TArgumentSource& s, const TBlock& b, std::size_t at)
{
    ShortStr text;
    if (!s.Text(text))
        return false;
    b.PutText(at, text);
    return true;
}

bool IntegerAt(TArgumentSource& s, const TBlock& b, std::size_t at)
{
    std::int32_t n = 0;
    if (!s.Integer(n))
        return false;
    b.PutInt(at, n);
    return true;
}

bool ObjectAt(TArgumentSource& s, const TBlock& b, std::size_t at, ValueType type)
{
    ValueBuffer value;
    if (!s.Value(value, type))
        return false;
    b.PutPointer(at, value.Object());
    return true;
}

// Strings one after another from offset 0, each 256 bytes.
bool Texts(TArgumentSource& s, const TBlock& b, int count)
{
    for (int i = 0; i < count; ++i)
        if ((i > 0 && !s.Next()) || !TextAt(s, b, std::size_t(i) * 256))
            return false;
    return true;
}

// ---- elementary forms --------------------------------------------------------

bool Form1(TArgumentSource& s, const TBlock& b) { return s.Open() && NumberAt(s, b, 0) && s.Close(); }
bool Form2(TArgumentSource& s, const TBlock& b) { return s.Open() && TextAt(s, b, 0) && s.Close(); }

bool Form3(TArgumentSource& s, const TBlock& b)
{
    DayNumber day = 0;
    if (!s.Open() || !s.Date(day))
        return false;
    b.PutDate(0, day);
    return s.Close();
}

bool Form67(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    if (!s.Open() || !s.Value(value, TypeTime))
        return false;
    const DaySeconds t = value.Time();
    b.PutInt(0, std::int32_t(t));
    return s.Close();
}

// ---- numbers, logic, strings and dates ---------------------------------------

// "(" logical "," any "," any ")": both values always evaluated.
bool Form4(TArgumentSource& s, const TBlock& b)
{
    std::uint8_t condition = 0;
    ValueBuffer second, third;
    ValueType secondType = 0, thirdType = 0;
    if (!s.Open() || !s.Logical(condition) || !s.Next() || !s.AnyValue(second, secondType) || !s.Next() ||
        !s.AnyValue(third, thirdType) || !s.Close())
        return false;
    // Either value may be the result: its type is known only when both agree.
    if (!s.HasValues())
        SetCompileResultType(s.Module(), secondType == thirdType ? secondType : TypeNone);
    b.PutByte(0, condition);
    b.PutByte(1, secondType);
    b.PutByte(2, thirdType);
    b.PutValue(3, second);
    b.PutValue(259, third);
    return true;
}

// Day, month and year: numbers or strings holding integers.
bool DatePart(TArgumentSource& s, const TBlock& b, std::size_t at)
{
    ValueBuffer value;
    ValueType type = 0;
    if (!s.AnyValue(value, type))
        return false;
    // A compile takes any type: a table field or a variable holds its type
    // only at run time, where the loader checks it.
    if (!s.HasValues())
        return true;
    std::int32_t n = 0;
    if (type == TypeNumber)
        n = RoundToInt32(value.Number());
    else if (IsStringKind(type)) {
        if (!TextIsInteger(TrimShort(value.Text), n))
            n = 0;
    } else {
        ReportNotAllowedType(s, TypeBit(TypeNumber) | TypeBit(TypeString));
        return false;
    }
    b.PutInt(at, n);
    return true;
}

bool Form5(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && DatePart(s, b, 0) && s.Next() && DatePart(s, b, 4) && s.Next() && DatePart(s, b, 8) &&
           s.Close();
}

// "(" string "," number [ "," number ] ")": start and count as bytes; a
// missing count is the whole text.
bool Form6(TArgumentSource& s, const TBlock& b)
{
    ShortStr text;
    std::uint8_t start = 0;
    if (!s.Open() || !s.Text(text) || !s.Next() || !s.Byte(start))
        return false;
    // Left out, the count is the whole text; a compile does not know the
    // text and writes 255, which the body cuts to the same end.
    std::uint8_t count = s.HasValues() ? std::uint8_t(text.Length()) : 255;
    if (s.MoreWithDefault() && !s.Byte(count))
        return false;
    b.PutText(0, text);
    b.PutByte(256, start);
    b.PutByte(257, count);
    return s.Close();
}

bool Form8(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && s.Next() && NumberAt(s, b, 256) && s.Close();
}

// Two values of one type.
bool Form9(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer first, second;
    ValueType type = 0;
    if (!s.Open() || !s.AnyValue(first, type) || !s.Next())
        return false;
    if (type == TypeNone ? !s.AnyValue(second, type) : !s.Value(second, type))
        return false;
    if (!s.HasValues())
        SetCompileResultType(s.Module(), type);
    b.PutValue(0, first);
    b.PutValue(256, second);
    b.PutByte(512, type);
    return s.Close();
}

// Any value [ "," width [ "," decimals ] ]; decimals only for numbers and
// times; 255 = not given.
bool Form10(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    ValueType type = 0;
    if (!s.Open() || !s.AnyValue(value, type))
        return false;
    std::uint8_t width = 255, decimals = 255;
    if (s.MoreWithDefault()) {
        if (!s.Byte(width))
            return false;
        if (s.MoreWithDefault()) {
            // A value whose type the compile does not know yet is checked
            // by the body at run time.
            const bool typeOpen = !s.HasValues() && type == TypeNone;
            if (!s.AtRunTime() && !s.DefaultPending() && !typeOpen && type != TypeNumber && type != TypeTime) {
                ReportNotAllowedType(s, TypeBit(TypeNumber) | TypeBit(TypeTime));
                return false;
            }
            if (!s.Byte(decimals))
                return false;
        }
    }
    b.PutValue(0, value);
    b.PutByte(256, type);
    b.PutByte(257, width);
    b.PutByte(258, decimals);
    return s.Close();
}

bool Form22(TArgumentSource& s, const TBlock& b) { return s.Open() && Texts(s, b, 2) && s.Close(); }

// "(" number [ "," decimals ] ")": the compiler writes 65535 for a missing
// count of decimals, which stands for the module's setting.
bool Form23(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !NumberAt(s, b, 0))
        return false;
    std::int32_t decimals = s.HasValues() ? ModuleDecimals(s.Module()) : 65535;
    if (s.MoreWithDefault()) {
        if (!s.Integer(decimals))
            return false;
        if (decimals == 65535)
            decimals = ModuleDecimals(s.Module());
    }
    b.PutInt(10, decimals);
    return s.Close();
}

// ---- words and wrapping --------------------------------------------------------

bool Form98(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && Texts(s, b, 2) && s.Next() && ObjectAt(s, b, 512, TypeTextLines) && s.Close();
}

bool Form99(TArgumentSource& s, const TBlock& b) { return s.Open() && Texts(s, b, 2) && s.Close(); }

bool Form100(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && Texts(s, b, 2) && s.Next() && NumberAt(s, b, 512) && s.Close();
}

// Text, number and an optional variable that receives a second result.
template <ValueType VariableType>
bool TextNumberVariable(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !TextAt(s, b, 0) || !s.Next() || !NumberAt(s, b, 256))
        return false;
    if (s.MoreWithFlag(nullptr)) {
        TTypedValue* variable = s.Variable(VariableType);
        if (variable == nullptr)
            return false;
        b.PutPointer(266, variable);
    }
    return s.Close();
}

// ---- XML documents ----------------------------------------------------------------

// A text argument that may be left out, marked by an inline byte.
bool OptionalTextAt(TArgumentSource& s, const TBlock& b, std::size_t at, const char* since)
{
    return !s.MoreWithFlag(since) || TextAt(s, b, at);
}

bool OptionalIntegerAt(TArgumentSource& s, const TBlock& b, std::size_t at)
{
    return !s.MoreWithFlag(nullptr) || IntegerAt(s, b, at);
}

bool Form109(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && Texts(s, b, 3) && OptionalTextAt(s, b, 768, "1.011") && s.Close();
}

bool Form139(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && OptionalTextAt(s, b, 256, "1.011") && s.Close();
}

// Cursor [ "," file [ "," text ] ]: the file lands at 512, the text at 256.
bool Form110(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !TextAt(s, b, 0))
        return false;
    if (s.MoreWithFlag(nullptr)) {
        if (!TextAt(s, b, 512) || !OptionalTextAt(s, b, 256, "1.012"))
            return false;
    }
    return s.Close();
}

bool Form153(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && ObjectAt(s, b, 0, TypeTextLines) && OptionalTextAt(s, b, 4, nullptr) && s.Close();
}

// Cursor "," lines [ "," text ].
bool Form154(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && s.Next() && ObjectAt(s, b, 512, TypeTextLines) &&
           OptionalTextAt(s, b, 256, nullptr) && s.Close();
}

bool Form111(TArgumentSource& s, const TBlock& b) { return s.Open() && Texts(s, b, 2) && s.Close(); }

template <int Strings>
bool TextsThenAnyValue(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    ValueType type = 0;
    if (!s.Open() || !Texts(s, b, Strings) || !s.Next() || !s.AnyValue(value, type))
        return false;
    b.PutValue(std::size_t(Strings) * 256, value);
    b.PutByte(std::size_t(Strings) * 256 + 256, type);
    return s.Close();
}

bool Form135(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && s.Next() && IntegerAt(s, b, 256) && s.Close();
}

bool Form129(TArgumentSource& s, const TBlock& b) { return s.Open() && Texts(s, b, 4) && s.Close(); }

constexpr std::uint16_t TextFirstMoveWord = 17374;
constexpr std::uint16_t TextLastMoveWord = 17381;
constexpr std::uint8_t MoveByName = 251;
constexpr std::uint8_t MoveByPosition = 252;

// Cursor "," ( move word | node name | position ).
bool Form114(TArgumentSource& s, const TBlock& b)
{
    std::uint8_t kind = 0;
    if (!s.Open() || !TextAt(s, b, 0) || !s.Next() || !s.Keyword(TextFirstMoveWord, TextLastMoveWord, kind))
        return false;
    if (kind == 0) {
        ValueBuffer value;
        ValueType type = 0;
        if (!s.AnyValue(value, type))
            return false;
        if (type == TypeNumber) {
            kind = MoveByPosition;
            b.PutInt(513, RoundToInt32(value.Number()));
        } else if (IsStringKind(type)) {
            kind = MoveByName;
            b.PutText(257, value.Text);
        } else {
            ReportTypeSetMismatch(s.Module(), TypeBit(TypeNumber) | TypeBit(TypeString));
            return false;
        }
    }
    b.PutByte(256, kind);
    return s.Close();
}

bool Form115(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && Texts(s, b, 2) && OptionalIntegerAt(s, b, 512) && s.Close();
}

bool Form116(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && OptionalIntegerAt(s, b, 256) && s.Close();
}

// ---- text files -------------------------------------------------------------------

// [ "(" name [ "," encoding ] ")" ]: without arguments the module's source
// name with the extension TXT, code page 866.
bool Form21(TArgumentSource& s, const TBlock& b)
{
    if (!s.OptionalOpen()) {
        if (s.Failed())
            return false;
        b.PutText(0, ModuleFileWithExtension(s.Module(), "TXT"));
        b.PutByte(256, EncodingDos);
        return true;
    }
    ShortStr name;
    if (!s.Text(name))
        return false;
    std::uint8_t encoding = EncodingDos;
    if (s.MoreWithDefault()) {
        ValueBuffer value;
        value.SetLogical(true);  // the default written by a compile: DOS
        ValueType type = TypeLogical;
        if (!s.AnyValue(value, type) || !EncodingFromArgument(s.Module(), value, type, encoding))
            return false;
    }
    b.PutText(0, name);
    b.PutByte(256, encoding);
    return s.Close();
}

// [ "(" string ")" ]: empty when left out.
bool Form50(TArgumentSource& s, const TBlock& b)
{
    if (!s.OptionalOpenWithDefault())
        return true;
    return TextAt(s, b, 0) && s.Close();
}

// Five letter strings and the encoding's name.
bool Form157(TArgumentSource& s, const TBlock& b)
{
    ShortStr encoding;
    if (!s.Open() || !Texts(s, b, 5) || !s.Next() || !s.Text(encoding))
        return false;
    b.PutByte(1280, EncodingCodeFromName(encoding));
    return s.Close();
}

// Options and a string or text-lines variable by reference.
bool Form158(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !TextAt(s, b, 4) || !s.Next())
        return false;
    TTypedValue* variable = s.Variable(TypeNone);
    if (variable == nullptr)
        return false;
    // A compile does not see the variable's type: the run checks it.
    if (s.HasValues() && !IsStringKind(variable->Type) && variable->Type != TypeTextLines) {
        ReportTypeSetMismatch(s.Module(), TypeBit(TypeString) | TypeBit(TypeTextLines));
        return false;
    }
    b.PutPointer(0, variable);
    return s.Close();
}

// Options and a text argument joined by the options' DELIM separator; the
// block owns the heap text.
bool Form159(TArgumentSource& s, const TBlock& b)
{
    ShortStr options;
    char* text = nullptr;
    if (!s.Open() || !s.Text(options) || !s.Next() ||
        !TextArgument(s, ParseTextFileOptions(options).Delimiter.View(), text))
        return false;
    if (!s.Close()) {
        CStrFree(text);
        return false;
    }
    b.PutText(4, options);
    b.PutPointer(0, text);
    return true;
}

// ---- dialogs and messages ---------------------------------------------------------

// The lines of a text-lines argument join into one text with line breaks.
constexpr std::string_view DialogLineBreak = "\r\n";

// "(" question [ "," default answer ] ")": a compile writes true for a
// missing answer; the block owns the question's heap text.
bool Form17(TArgumentSource& s, const TBlock& b)
{
    char* text = nullptr;
    if (!s.Open() || !TextArgument(s, DialogLineBreak, text))
        return false;
    std::uint8_t answer = 1;
    if ((s.MoreWithDefault() && !s.Logical(answer)) || !s.Close()) {
        CStrFree(text);
        return false;
    }
    b.PutPointer(0, text);
    b.PutByte(4, answer);
    return true;
}

// "(" text argument ")": the block owns the heap text.
bool LoneTextArgument(TArgumentSource& s, const TBlock& b, std::string_view separator)
{
    char* text = nullptr;
    if (!s.Open() || !TextArgument(s, separator, text))
        return false;
    if (!s.Close()) {
        CStrFree(text);
        return false;
    }
    b.PutPointer(0, text);
    return true;
}

// "(" message ")".
bool Form151(TArgumentSource& s, const TBlock& b) { return LoneTextArgument(s, b, DialogLineBreak); }

// [ "(" string ")" ]: the flag at 0 says that nothing was written.
bool Form20(TArgumentSource& s, const TBlock& b)
{
    const bool open = s.OptionalOpen();
    if (s.Failed())
        return false;
    b.PutByte(0, open ? 0 : 1);
    return !open || (TextAt(s, b, 1) && s.Close());
}

template <bool EmptyOnCancel>
bool ParseAskValue(TScriptContext* module, void* block)
{
    return ParseAskValueArgs(module, block, EmptyOnCancel);
}

template <bool EmptyOnCancel>
bool LoadAskValue(TScriptContext* run, void* block)
{
    return LoadAskValueArgs(run, block, EmptyOnCancel);
}

// ---- system, environment, office and interop built-ins ---------------------------

// Strings, each 256 bytes from offset 0: "(" s "," s ... ")".
template <int Count>
bool StringsForm(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && Texts(s, b, Count) && s.Close();
}

// A text argument joined without separators, then strings.
template <int Strings>
bool TextThenStrings(TArgumentSource& s, const TBlock& b)
{
    char* text = nullptr;
    if (!s.Open() || !TextArgument(s, "", text))
        return false;
    bool ok = true;
    for (int i = 0; ok && i < Strings; ++i)
        ok = s.Next() && TextAt(s, b, 4 + std::size_t(i) * 256);
    if (!ok || !s.Close()) {
        CStrFree(text);
        return false;
    }
    b.PutPointer(0, text);
    return true;
}

// Strings, then a text-lines object.
template <int Strings>
bool StringsThenLines(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && Texts(s, b, Strings) && s.Next() &&
           ObjectAt(s, b, std::size_t(Strings) * 256, TypeTextLines) && s.Close();
}

// "(" string "," string "," logical ")".
bool Form124(TArgumentSource& s, const TBlock& b)
{
    std::uint8_t flag = 0;
    if (!s.Open() || !Texts(s, b, 2) || !s.Next() || !s.Logical(flag))
        return false;
    b.PutByte(512, flag);
    return s.Close();
}

// "(" string [ "," string ] ")": an inline byte says whether the second
// follows.
bool Form134(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && OptionalTextAt(s, b, 256, nullptr) && s.Close();
}

// "(" command [ "," text lines ] ")": the marking byte exists from version
// 1.019 on.
bool Form152(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !TextAt(s, b, 0))
        return false;
    if (s.MoreWithFlag("1.019") && !ObjectAt(s, b, 256, TypeTextLines))
        return false;
    return s.Close();
}

// "(" path "," text lines [ "," attributes ] ")": the marking byte exists
// from version 1.014 on.
bool Form138(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && s.Next() && ObjectAt(s, b, 256, TypeTextLines) &&
           OptionalTextAt(s, b, 260, "1.014") && s.Close();
}

// "(" name "," any value ")": the type at 256, the value at 257.
bool Form91(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!s.Open() || !TextAt(s, b, 0) || !s.Next() || !s.AnyValue(value, type))
        return false;
    b.PutByte(256, type);
    b.PutValue(257, value);
    return s.Close();
}

// "(" table "," column "," row "," any value ")": the row rounded to an
// integer at 512, the type at 516, the value at 517.
bool Form92(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!s.Open() || !Texts(s, b, 2) || !s.Next() || !IntegerAt(s, b, 512) || !s.Next() ||
        !s.AnyValue(value, type))
        return false;
    b.PutByte(516, type);
    b.PutValue(517, value);
    return s.Close();
}

// "(" date "," date ")".
bool Form108(TArgumentSource& s, const TBlock& b)
{
    DayNumber first = 0, second = 0;
    if (!s.Open() || !s.Date(first) || !s.Next() || !s.Date(second))
        return false;
    b.PutDate(0, first);
    b.PutDate(2, second);
    return s.Close();
}

// [ "(" logical ")" ]: true when left out; an inline byte says which.
bool Form107(TArgumentSource& s, const TBlock& b)
{
    std::uint8_t flag = 1;
    const bool open = s.OptionalOpen();
    if (s.Failed() || (open && (!s.Logical(flag) || !s.Close())))
        return false;
    b.PutByte(0, flag);
    return true;
}

// "(" job name "," text lines "," text lines ")".
bool Form117(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && s.Next() && ObjectAt(s, b, 256, TypeTextLines) && s.Next() &&
           ObjectAt(s, b, 260, TypeTextLines) && s.Close();
}

// "(" job name "," Count variables of the type ")": the variables from 256.
template <ValueType Type, int Count>
bool JobVariables(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !TextAt(s, b, 0))
        return false;
    for (int i = 0; i < Count; ++i) {
        if (!s.Next())
            return false;
        TTypedValue* variable = s.Variable(Type);
        if (variable == nullptr)
            return false;
        b.PutPointer(256 + std::size_t(i) * 4, variable);
    }
    return s.Close();
}

// "(" two strings "," mail text "," list text [ "," string ] ")": the mail
// text's lines join with line breaks, the list's with "|"; the marking byte
// of the last string exists from version 1.009 on.
bool Form128(TArgumentSource& s, const TBlock& b)
{
    char* mail = nullptr;
    char* list = nullptr;
    if (!s.Open() || !Texts(s, b, 2) || !s.Next() || !TextArgument(s, DialogLineBreak, mail))
        return false;
    const bool ok = s.Next() && TextArgument(s, "|", list) && OptionalTextAt(s, b, 512, "1.009") && s.Close();
    if (!ok) {
        CStrFree(mail);
        CStrFree(list);
        return false;
    }
    b.PutPointer(768, mail);
    b.PutPointer(772, list);
    return true;
}

// "(" request "," string "," string [ "," lines [ "," lines ] ] ")": a
// marking byte before each optional object.
bool Form130(TArgumentSource& s, const TBlock& b)
{
    char* request = nullptr;
    if (!s.Open() || !TextArgument(s, "", request))
        return false;
    bool ok = s.Next() && TextAt(s, b, 4) && s.Next() && TextAt(s, b, 260);
    if (ok && s.MoreWithFlag(nullptr)) {
        ok = ObjectAt(s, b, 516, TypeTextLines);
        if (ok && s.MoreWithFlag(nullptr))
            ok = ObjectAt(s, b, 520, TypeTextLines);
    }
    if (!ok || s.Failed() || !s.Close()) {
        CStrFree(request);
        return false;
    }
    b.PutPointer(0, request);
    return true;
}

// "(" file name [ "," logical ] ")": with the logical a DBF table (mode 0
// for true, 1 for false, kind 1); without it mode 2 and the kind from the
// extension (REK 2, OPR 3, else 0). The marking byte exists from version
// 1.008 on.
bool Form123(TArgumentSource& s, const TBlock& b)
{
    ShortStr name;
    if (!s.Open() || !s.Text(name))
        return false;
    std::uint8_t flag = 0;
    const bool given = s.MoreWithFlag("1.008");
    if ((given && !s.Logical(flag)) || s.Failed() || !s.Close())
        return false;
    std::uint8_t mode = 2, kind = 0;
    if (given) {
        mode = flag != 0 ? 0 : 1;
        kind = 1;
        ShortStr table;
        ForceFileExt(name, ShortStr("DBF"), table);
        name = table;
    } else {
        ShortStr extension;
        GetFileExt(name, extension);
        const std::string upper = UpperShort(extension).Str();
        kind = upper == "REK" ? 2 : upper == "OPR" ? 3 : 0;
    }
    b.PutText(0, name);
    b.PutByte(256, mode);
    b.PutByte(257, kind);
    return true;
}

// [ "(" code [ "," logical [ "," title ] ] ")" ]: a compile writes the
// empty code and false when they are left out; the title's marking byte
// exists from version 1.005 on. Constants and the run side read it here;
// the compile half below must not look for a "," after a call without
// parentheses.
bool Form27(TArgumentSource& s, const TBlock& b)
{
    if (!s.OptionalOpenWithDefault())
        return true;
    ShortStr code;
    std::uint8_t mode = 0;
    if (!s.Text(code) || (s.MoreWithDefault() && !s.Logical(mode)))
        return false;
    b.PutText(0, code);
    b.PutByte(256, mode);
    if (s.MoreWithFlag("1.005")) {
        b.PutByte(257, 1);
        if (!TextAt(s, b, 258))
            return false;
    }
    return !s.Failed() && s.Close();
}

bool CompileForm27(TScriptContext* compiler, TCodeBuffer* code)
{
    ValueBuffer none;
    none.SetLogical(false);
    const std::uint8_t noTitle = 0, title = 1;
    if (!AcceptChar(compiler, '(')) {
        ValueBuffer empty;
        return EmitConstant(compiler, code, empty, TypeString) && EmitConstant(compiler, code, none, TypeLogical) &&
               CodeAppend(code, &noTitle, 1);
    }
    if (!CompileExpressionOfType(compiler, code, TypeString))
        return false;
    if (!AcceptChar(compiler, ','))
        return EmitConstant(compiler, code, none, TypeLogical) && CodeAppend(code, &noTitle, 1) &&
               ExpectChar(compiler, ')');
    if (!CompileExpressionOfType(compiler, code, TypeLogical))
        return false;
    if (!AcceptChar(compiler, ','))
        return CodeAppend(code, &noTitle, 1) && ExpectChar(compiler, ')');
    return CodeAppend(code, &title, 1) && CompileExpressionOfType(compiler, code, TypeString) &&
           ExpectChar(compiler, ')');
}

// ---- values, times, files and program calls ---------------------------------------

// [ "(" logical ")" ]: false when left out; a compile writes that default.
bool Form48(TArgumentSource& s, const TBlock& b)
{
    if (!s.OptionalOpenWithDefault())
        return true;
    std::uint8_t flag = 0;
    if (!s.Logical(flag))
        return false;
    b.PutByte(0, flag);
    return s.Close();
}

// [ "(" [ number ] ")" ]: 42 (rounding off) when left out, also with empty
// parentheses; a compile writes that default.
bool Form44(TArgumentSource& s, const TBlock& b)
{
    long double decimals = 42;
    if (s.OptionalOpenWithDefault() && !s.EmptyParentheses() && (!s.Number(decimals) || !s.Close()))
        return false;
    b.PutNumber(0, decimals);
    return true;
}

// [ "(" number ")" ]: 1 when left out; a compile writes that default.
bool Form64(TArgumentSource& s, const TBlock& b)
{
    long double number = 1;
    if (s.OptionalOpenWithDefault() && (!s.Number(number) || !s.Close()))
        return false;
    b.PutNumber(0, number);
    return true;
}

// "(" file name [ "," logical ] ")": false when left out.
bool Form68(TArgumentSource& s, const TBlock& b)
{
    std::uint8_t option = 0;
    if (!s.Open() || !TextAt(s, b, 0) || (s.MoreWithDefault() && !s.Logical(option)))
        return false;
    b.PutByte(256, option);
    return s.Close();
}

// "(" hours "," minutes [ "," seconds ] ")": an inline byte 1 says that the
// seconds were left out (0).
bool Form65(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !NumberAt(s, b, 0) || !s.Next() || !NumberAt(s, b, 10))
        return false;
    if (s.MoreWithAbsenceByte() && !NumberAt(s, b, 20))
        return false;
    return !s.Failed() && s.Close();
}

// "(" name "," comment "," any value ")": the value at 256, its type at 512,
// the comment at 513.
bool Form66(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!s.Open() || !TextAt(s, b, 0) || !s.Next() || !TextAt(s, b, 513) || !s.Next() || !s.AnyValue(value, type))
        return false;
    b.PutValue(256, value);
    b.PutByte(512, type);
    return s.Close();
}

// "(" library file "," function "," string variable ")".
bool Form63(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !Texts(s, b, 2) || !s.Next())
        return false;
    TTypedValue* variable = s.Variable(TypeString);
    if (variable == nullptr)
        return false;
    b.PutPointer(512, variable);
    return s.Close();
}

// ---- output into a blank ------------------------------------------------------------

// Numbers one after another from offset at, each 10 bytes.
bool Numbers(TArgumentSource& s, const TBlock& b, std::size_t at, int count)
{
    for (int i = 0; i < count; ++i)
        if ((i > 0 && !s.Next()) || !NumberAt(s, b, at + std::size_t(i) * 10))
            return false;
    return true;
}

// A number that a compile writes as the default when it is left out.
bool NumberWithDefault(TArgumentSource& s, const TBlock& b, std::size_t at, long double fallback)
{
    long double x = fallback;
    if (s.MoreWithDefault() && !s.Number(x))
        return false;
    b.PutNumber(at, x);
    return true;
}

// An optional "!" right after the name: an inline byte says whether it was
// written.
bool Form36(TArgumentSource& s, const TBlock& b)
{
    b.PutByte(0, s.OptionalMark('!') ? 1 : 0);
    return !s.Failed();
}

// "(" line [ "," count ] ")": one line when left out.
bool Form39(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && NumberAt(s, b, 0) && NumberWithDefault(s, b, 10, 1) && s.Close();
}

// The last item of an output field: bold (a logical) or a font object.
bool PutBoldOrFont(TScriptContext* module, const TBlock& b, const ValueBuffer& value, ValueType type)
{
    if (type == TypeLogical)
        b.PutByte(297, value.Logical() ? 1 : 0);
    else if (type == TypeFont)
        b.PutPointer(298, value.Object());
    else {
        ReportTypeSetMismatch(module, TypeBit(TypeLogical) | TypeBit(TypeFont));
        return false;
    }
    return true;
}

// "(" X "," Y "," value [ "," width [ "," decimals [ "," bold or font ] ] ] ")":
// a logical or a font may follow the value or the width directly. The code
// always holds six items: width and decimals 255 and bold false when left
// out. Constants and the run side read them here.
bool Form40(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!s.Open() || !Numbers(s, b, 0, 2) || !s.Next() || !s.AnyValue(value, type))
        return false;
    b.PutValue(20, value);
    b.PutByte(276, type);
    long double sizes[2] = {255, 255};
    ValueBuffer last;
    ValueType lastType = TypeLogical;
    for (int i = 0; i <= 2; ++i) {
        if (!s.MoreWithDefault())
            break;
        if (!s.AnyValue(last, lastType))
            return false;
        // At run time the items come in their fixed order.
        if (i < 2 && (lastType == TypeNumber || s.AtRunTime())) {
            if (lastType != TypeNumber) {
                ReportTypeSetMismatch(s.Module(), TypeBit(TypeNumber));
                return false;
            }
            sizes[i] = last.Number();
            lastType = TypeLogical;
            last.Clear();
            continue;
        }
        if (!PutBoldOrFont(s.Module(), b, last, lastType))
            return false;
        break;
    }
    b.PutNumber(277, sizes[0]);
    b.PutNumber(287, sizes[1]);
    return s.Close();
}

// The compile half of form 40: the optional items go to a side buffer by
// their types, and the missing ones take their defaults.
bool CompileForm40(TScriptContext* compiler, TCodeBuffer* code)
{
    ValueType type = TypeNone;
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeNumber) ||
        !ExpectChar(compiler, ',') || !CompileExpressionOfType(compiler, code, TypeNumber) ||
        !ExpectChar(compiler, ',') || !CompileExpression(compiler, code, type))
        return false;
    ValueBuffer size;
    size.SetNumber(255);
    ValueBuffer bold;
    bold.SetLogical(false);
    int sizesWritten = 0;
    bool lastWritten = false;
    TOwnedCodeBuffer last = NewSideCodeBuffer();
    if (!last)
        return false;
    while (!lastWritten && AcceptChar(compiler, ',')) {
        ValueType itemType = TypeNone;
        if (!CompileExpression(compiler, last.get(), itemType))
            return false;
        if (itemType == TypeNumber && sizesWritten < 2) {
            if (!CodeAppendBuffer(last.get(), code))
                return false;
            ClearCodeBuffer(last.get());
            ++sizesWritten;
        } else if (itemType == TypeLogical || itemType == TypeFont) {
            lastWritten = true;
        } else {
            ReportTypeSetMismatch(compiler, sizesWritten < 2 ? TypeBit(TypeNumber) | TypeBit(TypeLogical) | TypeBit(TypeFont)
                                                              : TypeBit(TypeLogical) | TypeBit(TypeFont));
            return false;
        }
    }
    for (; sizesWritten < 2; ++sizesWritten)
        if (!EmitConstant(compiler, code, size, TypeNumber))
            return false;
    if (lastWritten ? !CodeAppendBuffer(last.get(), code) : !EmitConstant(compiler, code, bold, TypeLogical))
        return false;
    return ExpectChar(compiler, ')');
}

// A styled output field: X, Y, width, height, the value (its type at 296),
// format width, decimals and angle, then optionally an options text, bold
// (a logical) or a font object, and after an options text bold or a font.
// The code holds a byte of the optional parts written (4 options text,
// 2 bold, 1 font) before them; programs older than 1.010 have one last
// argument instead, bold or a font.
constexpr std::uint16_t StyledFieldSize = 588;
constexpr std::uint8_t StyledFont = 1, StyledBold = 2, StyledOptions = 4;
constexpr TypeSet BoldOrFont = TypeBit(TypeLogical) | TypeBit(TypeFont);

bool StyledFieldFixed(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!s.Open() || !Numbers(s, b, 0, 4) || !s.Next() || !s.AnyValue(value, type) || !s.Next() ||
        !Numbers(s, b, 297, 3))
        return false;
    b.PutValue(40, value);
    b.PutByte(296, type);
    return true;
}

bool PutStyledBoldOrFont(TScriptContext* module, const TBlock& b, const ValueBuffer& value, ValueType type)
{
    if (type == TypeLogical)
        b.PutByte(583, value.Logical() ? 1 : 0);
    else if (type == TypeFont)
        b.PutPointer(584, value.Object());
    else {
        ReportTypeSetMismatch(module, BoldOrFont);
        return false;
    }
    return true;
}

bool ParseForm77(TScriptContext* module, void* block)
{
    TConstantArguments s(module);
    const TBlock b(block, StyledFieldSize);
    if (!StyledFieldFixed(s, b))
        return false;
    if (AcceptChar(module, ',')) {
        ValueBuffer value;
        ValueType type = TypeNone;
        if (!s.AnyValue(value, type))
            return false;
        if (IsStringKind(type)) {
            b.PutText(327, value.Text);
            if (AcceptChar(module, ',') && (!s.AnyValue(value, type) || !PutStyledBoldOrFont(module, b, value, type)))
                return false;
        } else if (type == TypeLogical || type == TypeFont) {
            PutStyledBoldOrFont(module, b, value, type);
        } else {
            ReportTypeSetMismatch(module, TypeBit(TypeString) | BoldOrFont);
            return false;
        }
    }
    return s.Close();
}

bool LoadForm77(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, StyledFieldSize);
    if (!StyledFieldFixed(s, b))
        return false;
    ValueBuffer value;
    ValueType type = TypeNone;
    if (RunArgumentReaders.CodeVersionAtLeast != nullptr && !RunArgumentReaders.CodeVersionAtLeast(run, "1.010"))
        return s.AnyValue(value, type) && PutStyledBoldOrFont(run, b, value, type);
    std::uint8_t flags = 0;
    if (!s.CodeByte(flags))
        return false;
    if ((flags & StyledOptions) != 0 && !TextAt(s, b, 327))
        return false;
    if ((flags & StyledFont) != 0 && !ObjectAt(s, b, 584, TypeFont))
        return false;
    std::uint8_t bold = 0;
    if ((flags & StyledBold) != 0) {
        if (!s.Logical(bold))
            return false;
        b.PutByte(583, bold);
    }
    return true;
}

// The optional parts go to a side buffer while their flags are gathered.
bool CompileForm77(TScriptContext* compiler, TCodeBuffer* code)
{
    TCompileArguments fixed(compiler, code);
    std::vector<std::uint8_t> scratch(StyledFieldSize);
    if (!StyledFieldFixed(fixed, TBlock(scratch.data(), StyledFieldSize)))
        return false;
    TOwnedCodeBuffer optional = NewSideCodeBuffer();
    if (!optional)
        return false;
    std::uint8_t flags = 0;
    auto boldOrFont = [&](ValueType type) {
        if (type == TypeLogical || type == TypeFont) {
            flags |= type == TypeLogical ? StyledBold : StyledFont;
            return true;
        }
        ReportTypeSetMismatch(compiler, BoldOrFont);
        return false;
    };
    if (AcceptChar(compiler, ',')) {
        ValueType type = TypeNone;
        if (!CompileExpression(compiler, optional.get(), type))
            return false;
        if (IsStringKind(type)) {
            flags |= StyledOptions;
            ValueType last = TypeNone;
            if (AcceptChar(compiler, ',') && (!CompileExpression(compiler, optional.get(), last) || !boldOrFont(last)))
                return false;
        } else if (type != TypeLogical && type != TypeFont) {
            ReportTypeSetMismatch(compiler, TypeBit(TypeString) | BoldOrFont);
            return false;
        } else {
            boldOrFont(type);
        }
    }
    return CodeAppend(code, &flags, 1) && CodeAppendBuffer(optional.get(), code) && ExpectChar(compiler, ')');
}

// "(" X "," Y "," width "," height [ "," line width ] ")": width 1 when
// left out.
bool Form41(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && Numbers(s, b, 0, 4) && NumberWithDefault(s, b, 40, 1) && s.Close();
}

// "(" X "," Y "," width "," height "," image file "," centre "," stretch ","
// print only "," angle ")".
bool Form78(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !Numbers(s, b, 0, 4) || !s.Next() || !TextAt(s, b, 40))
        return false;
    for (std::size_t at = 296; at <= 298; ++at) {
        std::uint8_t flag = 0;
        if (!s.Next() || !s.Logical(flag))
            return false;
        b.PutByte(at, flag);
    }
    return s.Next() && NumberAt(s, b, 299) && s.Close();
}

// "(" text "," file name "," size ")".
bool Form79(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && Texts(s, b, 2) && s.Next() && NumberAt(s, b, 512) && s.Close();
}

// "(" blank file "," first line "," count "," copies "," target line
// [ "," first copy number ] ")": the marking byte exists from version 1.010
// on.
bool Form125(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !TextAt(s, b, 0) || !s.Next() || !Numbers(s, b, 256, 4))
        return false;
    if (s.MoreWithFlag("1.010") && !NumberAt(s, b, 296))
        return false;
    return !s.Failed() && s.Close();
}

// "(" field ident [ "," index ] ")": the index an integer, 0 when left out.
bool Form126(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && TextAt(s, b, 0) && OptionalIntegerAt(s, b, 256) && !s.Failed() && s.Close();
}

// "(" any value "," field ident [ "," index ] ")": the value's type at 256.
bool Form127(TArgumentSource& s, const TBlock& b)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!s.Open() || !s.AnyValue(value, type) || !s.Next() || !TextAt(s, b, 257) || !OptionalIntegerAt(s, b, 513))
        return false;
    b.PutValue(0, value);
    b.PutByte(256, type);
    return !s.Failed() && s.Close();
}

// "(" X "," Y "," width "," height "," name "," caption "," comment ","
// event [ "," font ] ")".
bool Form149(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !Numbers(s, b, 0, 4))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!s.Next() || !TextAt(s, b, 40 + std::size_t(i) * 256))
            return false;
    if (s.MoreWithFlag(nullptr) && !ObjectAt(s, b, 1064, TypeFont))
        return false;
    return !s.Failed() && s.Close();
}

// "(" font "," text "," width variable [ "," height variable ] ")".
bool Form156(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !ObjectAt(s, b, 0, TypeFont) || !s.Next() || !TextAt(s, b, 4) || !s.Next())
        return false;
    TTypedValue* width = s.Variable(TypeNumber);
    if (width == nullptr)
        return false;
    b.PutPointer(260, width);
    if (s.MoreWithFlag(nullptr)) {
        TTypedValue* height = s.Variable(TypeNumber);
        if (height == nullptr)
            return false;
        b.PutPointer(264, height);
    }
    return !s.Failed() && s.Close();
}

// ---- script tables ---------------------------------------------------------------

// "(" SQL text ")": a text-lines object's lines join with blanks.
bool Form56(TArgumentSource& s, const TBlock& b) { return LoneTextArgument(s, b, " "); }

// "(" script table ")".
bool Form148(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && ObjectAt(s, b, 0, TypeScriptTable) && s.Close();
}

// "(" transaction object "," number ")": the object is not copied.
bool Form49(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && ObjectAt(s, b, 0, TypeTransaction) && s.Next() && NumberAt(s, b, 4) && s.Close();
}

// "(" posting object [ "," n ] ")": the block gets a fresh copy of the
// object, so the method works on its own; n is -1 when left out, with a
// flag that says whether it was given. The code holds the object, the flag
// and n.
constexpr std::uint16_t PostingCopySize = 15;
constexpr std::uint16_t TextPostingNotMade = 22148;

bool PutPostingCopy(TArgumentSource& s, const TBlock& b, const ValueBuffer& value, std::uint8_t given, long double n)
{
    auto* original = static_cast<TObjectVariable*>(value.Object());
    TObjectVariable* copy = original != nullptr ? CreateObjectVariable("", TypePosting) : nullptr;
    if (copy == nullptr || !copy->Assign(original)) {
        if (copy != nullptr)
            DisposeObject(copy);
        ReportRuntimeError(s.Module(), LoadResString(TextPostingNotMade));
        return false;
    }
    b.PutPointer(0, copy);
    b.PutNumber(4, n);
    b.PutByte(14, given);
    return true;
}

bool ParseForm47(TScriptContext* module, void* block)
{
    TConstantArguments s(module);
    ValueBuffer value;
    long double n = -1;
    if (!s.Open() || !s.Value(value, TypePosting))
        return false;
    const bool given = AcceptChar(module, ',');
    if ((given && !s.Number(n)) || !s.Close())
        return false;
    return PutPostingCopy(s, TBlock(block, PostingCopySize), value, given ? 1 : 0, n);
}

bool LoadForm47(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    ValueBuffer value;
    std::uint8_t given = 0;
    long double n = -1;
    if (!s.Value(value, TypePosting) || !s.Logical(given) || !s.Number(n))
        return false;
    return PutPostingCopy(s, TBlock(block, PostingCopySize), value, given, n);
}

bool CompileForm47(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypePosting))
        return false;
    ValueBuffer flag, none;
    const bool given = AcceptChar(compiler, ',');
    flag.SetLogical(given);
    if (!EmitConstant(compiler, code, flag, TypeLogical))
        return false;
    none.SetNumber(-1);
    if (given ? !CompileExpressionOfType(compiler, code, TypeNumber) : !EmitConstant(compiler, code, none, TypeNumber))
        return false;
    return ExpectChar(compiler, ')');
}

// ---- accounting data --------------------------------------------------------------

template <int Form>
bool ParseBalance(TScriptContext* module, void* block)
{
    return ParseBalanceArgs(module, block, Form);
}

template <int Form>
bool CompileBalance(TScriptContext* compiler, TCodeBuffer* code)
{
    return CompileBalanceArgs(compiler, code, Form);
}

// ---- the text-lines object ------------------------------------------------------

// "(" number "," string ")": a line number and a text.
bool Form57(TArgumentSource& s, const TBlock& b)
{
    return s.Open() && NumberAt(s, b, 0) && s.Next() && TextAt(s, b, 10) && s.Close();
}

// "(" text file [ "," logical ] ")": the compiler writes false for a missing
// logical, so at run time it always follows.
bool Form60(TArgumentSource& s, const TBlock& b)
{
    if (!s.Open() || !ObjectAt(s, b, 0, TypeTextFile))
        return false;
    std::uint8_t flag = 0;
    if (s.MoreWithDefault() && !s.Logical(flag))
        return false;
    b.PutByte(4, flag);
    return s.Close();
}

// ---- the table of built handlers -----------------------------------------------------

struct THandlers {
    int Id;
    bool (*Parse)(TScriptContext*, void*);
    bool (*Load)(TScriptContext*, void*);
    bool (*Compile)(TScriptContext*, TCodeBuffer*) = nullptr;
};

#define LV_FORM(id, fill, size) \
    THandlers{id, ParseWith<fill, size>, LoadWith<fill, size>, CompileWith<fill, size>}

const THandlers BuiltHandlers[] = {
    LV_FORM(1, Form1, 10),
    LV_FORM(2, Form2, 256),
    LV_FORM(3, Form3, 2),
    LV_FORM(4, Form4, 515),
    LV_FORM(5, Form5, 12),
    LV_FORM(6, Form6, 258),
    LV_FORM(7, FillAccountForm, 4),
    LV_FORM(8, Form8, 266),
    LV_FORM(9, Form9, 513),
    LV_FORM(10, Form10, 259),
    LV_FORM(11, FillAccountDateForm, 6),
    LV_FORM(12, FillTransactionLineForm, 20),
    LV_FORM(13, FillTransactionPostingForm, 20),
    THandlers{14, ParseBalance<14>, LoadBalanceArgs, CompileBalance<14>},
    THandlers{15, ParseBalance<15>, LoadBalanceArgs, CompileBalance<15>},
    THandlers{16, ParseBalance<16>, LoadBalanceArgs, CompileBalance<16>},
    LV_FORM(17, Form17, 5),
    THandlers{18, ParseAskValue<false>, LoadAskValue<false>, CompileAskValueArgs},
    THandlers{73, ParseAskValue<true>, LoadAskValue<true>, CompileAskValueArgs},
    LV_FORM(19, FillWorkTableFileForm, 256),
    LV_FORM(20, Form20, 257),
    THandlers{27, ParseWith<Form27, 514>, LoadWith<Form27, 514>, CompileForm27},
    LV_FORM(32, StringsForm<2>, 512),
    LV_FORM(33, FillOpenFileForm, 1024),
    LV_FORM(34, Form134, 512),
    THandlers{35, ParsePostingArgs, LoadPostingArgs, CompilePostingArgs},
    LV_FORM(36, Form36, 1),
    LV_FORM(39, Form39, 20),
    THandlers{40, ParseWith<Form40, 302>, LoadWith<Form40, 302>, CompileForm40},
    LV_FORM(41, Form41, 50),
    LV_FORM(42, FillWorkTableFieldForm, 533),
    THandlers{43, ParseNameListArgs, LoadNameListArgs, CompileNameListArgs},
    LV_FORM(44, Form44, 10),
    LV_FORM(48, Form48, 1),
    LV_FORM(49, Form49, 14),
    LV_FORM(51, FillDeleteAccountForm, 262),
    THandlers{59, ParsePostingArgs, LoadPostingByMaskArgs, CompilePostingArgs},
    THandlers{52, ParseOpenTableArgs, LoadOpenTableArgs, CompileOpenTableArgs},
    LV_FORM(54, TextsThenAnyValue<1>, 513),
    THandlers{55, ParseAddFieldArgs, LoadAddFieldArgs, CompileAddFieldArgs},
    LV_FORM(56, Form56, 4),
    LV_FORM(61, FillServerSqlForm, 773),
    LV_FORM(62, TextsThenAnyValue<1>, 513),
    LV_FORM(63, Form63, 516),
    LV_FORM(64, Form64, 10),
    LV_FORM(65, Form65, 30),
    LV_FORM(66, Form66, 769),
    LV_FORM(68, Form68, 257),
    LV_FORM(69, StringsForm<3>, 768),
    THandlers{70, ParseValueTypeArgs, LoadValueTypeArgs, CompileValueTypeArgs},
    LV_FORM(72, FillAccountLevelForm, 6),
    LV_FORM(74, TextsThenAnyValue<1>, 513),
    LV_FORM(75, StringsForm<2>, 512),
    LV_FORM(78, Form78, 309),
    LV_FORM(79, Form79, 522),
    LV_FORM(80, TextThenStrings<3>, 772),
    LV_FORM(81, StringsForm<4>, 1024),
    LV_FORM(83, Form2, 256),
    LV_FORM(84, TextsThenAnyValue<1>, 513),
    LV_FORM(85, TextThenStrings<2>, 516),
    LV_FORM(87, StringsForm<2>, 512),
    LV_FORM(88, StringsThenLines<2>, 516),
    LV_FORM(90, StringsForm<3>, 768),
    LV_FORM(91, Form91, 513),
    LV_FORM(92, Form92, 773),
    LV_FORM(93, StringsForm<3>, 768),
    LV_FORM(94, FillServerTextForm, 772),
    LV_FORM(95, FillServerLockForm, 780),
    LV_FORM(96, FillServerUnlockForm, 776),
    LV_FORM(97, StringsForm<2>, 512),
    LV_FORM(103, StringsForm<2>, 512),
    LV_FORM(104, StringsForm<5>, 1280),
    LV_FORM(105, StringsForm<3>, 768),
    LV_FORM(106, StringsForm<2>, 512),
    LV_FORM(107, Form107, 1),
    LV_FORM(108, Form108, 4),
    LV_FORM(117, Form117, 264),
    LV_FORM(118, (JobVariables<TypeNumber, 5>), 276),
    LV_FORM(119, Form8, 266),
    LV_FORM(120, Form117, 264),
    LV_FORM(121, (JobVariables<TypeString, 4>), 272),
    LV_FORM(123, Form123, 258),
    LV_FORM(122, StringsForm<3>, 768),
    LV_FORM(124, Form124, 513),
    LV_FORM(125, Form125, 306),
    LV_FORM(126, Form126, 260),
    LV_FORM(127, Form127, 517),
    LV_FORM(128, Form128, 776),
    LV_FORM(130, Form130, 524),
    LV_FORM(131, StringsThenLines<1>, 260),
    LV_FORM(132, StringsForm<2>, 512),
    LV_FORM(133, FillPeriodItemForm, 1),
    LV_FORM(134, Form134, 512),
    LV_FORM(138, Form138, 516),
    LV_FORM(143, StringsForm<2>, 512),
    THandlers{144, ParseFlaggedArgs<144>, LoadFlaggedArgs<144>, CompileFlaggedArgs<144>},
    THandlers{145, ParseFlaggedArgs<145>, LoadFlaggedArgs<145>, CompileFlaggedArgs<145>},
    LV_FORM(146, Form2, 256),
    THandlers{147, ParseFlaggedArgs<147>, LoadFlaggedArgs<147>, CompileFlaggedArgs<147>},
    THandlers{53, ParseCreateTableArgs, LoadCreateTableArgs, CompileCreateTableArgs},
    THandlers{141, ParseConditionArgs, LoadConditionArgs, CompileConditionArgs},
    THandlers{89, ParsePrintArgs, LoadPrintArgs, CompilePrintArgs},
    THandlers{38, ParseOperationDialogArgs, LoadOperationDialogArgs, CompileOperationDialogArgs},
    THandlers{140, ParseSpreadsheetArgs, LoadSpreadsheetArgs, CompileSpreadsheetArgs},
    THandlers{137, ParseModuleRequestArgs, LoadModuleRequestArgs, CompileModuleRequestArgs},
    THandlers{82, ParseMemberCallArgs, LoadMemberCallArgs, CompileMemberCallArgs},
    THandlers{37, ParseAddAccountArgs, LoadAddAccountArgs, CompileAddAccountArgs},
    THandlers{77, ParseForm77, LoadForm77, CompileForm77},
    THandlers{58, ParseChoiceListArgs, LoadChoiceListArgs, CompileChoiceListArgs},
    THandlers{28, ParseRecordListArgs<RecordListSelectVariant>, LoadRecordListArgs<RecordListSelectVariant>,
              CompileRecordListArgs<RecordListSelectVariant>},
    THandlers{29, ParseRecordListArgs<RecordListEditVariant>, LoadRecordListArgs<RecordListEditVariant>,
              CompileRecordListArgs<RecordListEditVariant>},
    THandlers{47, ParseForm47, LoadForm47, CompileForm47},
    THandlers{86, ParseFolderDialogArgs, LoadFolderDialogArgs, CompileFolderDialogArgs},
    THandlers{46, ParseShareNamesArgs, LoadShareNamesArgs, CompileShareNamesArgs},
    THandlers{71, ParseCallRoutinesArgs, LoadCallRoutinesArgs, CompileCallRoutinesArgs},
    THandlers{142, ParseElementCountArgs, LoadElementCountArgs, CompileElementCountArgs},
    LV_FORM(148, Form148, 4),
    LV_FORM(149, Form149, 1068),
    LV_FORM(152, Form152, 260),
    THandlers{155, ParseEditTextArgs, LoadEditTextArgs, CompileEditTextArgs},
    LV_FORM(156, Form156, 268),
    LV_FORM(21, Form21, 257),
    LV_FORM(22, Form22, 512),
    THandlers{24, ParseVariableTest, LoadVariableTest, CompileVariableTest},
    THandlers{25, ParseRoutineTest, LoadRoutineTest, CompileRoutineTest},
    THandlers{26, ParseEvaluate, LoadEvaluate, CompileEvaluate},
    LV_FORM(23, Form23, 14),
    LV_FORM(50, Form50, 256),
    LV_FORM(57, Form57, 266),
    LV_FORM(60, Form60, 5),
    LV_FORM(67, Form67, 4),
    LV_FORM(98, Form98, 516),
    LV_FORM(99, Form99, 512),
    LV_FORM(100, Form100, 522),
    LV_FORM(101, TextNumberVariable<TypeString>, 270),
    LV_FORM(102, TextNumberVariable<TypeNumber>, 270),
    LV_FORM(109, Form109, 1024),
    LV_FORM(110, Form110, 768),
    LV_FORM(111, Form111, 512),
    LV_FORM(112, TextsThenAnyValue<2>, 769),
    LV_FORM(113, TextsThenAnyValue<1>, 513),
    LV_FORM(114, Form114, 517),
    LV_FORM(115, Form115, 516),
    LV_FORM(116, Form116, 260),
    LV_FORM(129, Form129, 1024),
    LV_FORM(135, Form135, 260),
    LV_FORM(136, Form115, 516),
    LV_FORM(139, Form139, 512),
    LV_FORM(151, Form151, 4),
    LV_FORM(153, Form153, 260),
    LV_FORM(154, Form154, 516),
    LV_FORM(157, Form157, 1281),
    LV_FORM(158, Form158, 260),
    LV_FORM(159, Form159, 260),
};

#undef LV_FORM

const THandlers* HandlersOf(int id)
{
    for (const THandlers& h : BuiltHandlers)
        if (h.Id == id)
            return &h;
    return nullptr;
}

// ---- method forms ------------------------------------------------------------------

constexpr int MethodRowCount = TypeLastObject - TypeFirstObject + 1;
constexpr int MethodRowLengths[MethodRowCount] = {12, 6, 2, 15, 4, 11, 7, 1, 33, 13, 0, 4, 6};

struct TMethodRows {
    std::unique_ptr<const TArgumentForm*[]> Rows[MethodRowCount];
};
TMethodRows* MethodRows = nullptr;

struct TMethodEntry {
    ValueType Type;
    int Method;
    int Form;
};

const TMethodEntry MethodEntriesBeforeChart[] = {
    {8, 1, 1}, {8, 3, 1}, {8, 4, 47}, {8, 10, 1},
    {9, 1, 2}, {9, 2, 48},
    {10, 1, 49},
    {11, 3, 19}, {11, 4, 19}, {11, 6, 42}, {11, 7, 2}, {11, 9, 1}, {11, 10, 43}, {11, 14, 1},
    {12, 1, 20}, {12, 2, 2},
    {13, 2, 50}, {13, 3, 21}, {13, 4, 21}, {13, 8, 21}, {13, 9, 157}, {13, 10, 158}, {13, 11, 159},
};

const TMethodEntry MethodEntriesAfterChart[] = {
    {16, 2, 2}, {16, 3, 52}, {16, 4, 53}, {16, 6, 54}, {16, 7, 2}, {16, 9, 1}, {16, 10, 43}, {16, 18, 56},
    {16, 22, 1}, {16, 23, 55}, {16, 24, 2}, {16, 25, 2}, {16, 26, 2}, {16, 29, 2}, {16, 30, 62}, {16, 31, 2},
    {16, 32, 2}, {16, 33, 141},
    {17, 1, 2}, {17, 2, 1}, {17, 3, 57}, {17, 5, 1}, {17, 7, 60}, {17, 8, 60}, {17, 9, 2}, {17, 10, 2},
    {17, 11, 2}, {17, 12, 2}, {17, 13, 2},
    {19, 1, 20}, {19, 2, 2},
    {20, 1, 81}, {20, 2, 82}, {20, 3, 83}, {20, 4, 84},
};

bool SetEntries(const TMethodEntry* entries, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!SetMethodForm(entries[i].Type, entries[i].Method, entries[i].Form))
            return false;
    return true;
}

}  // namespace

bool RegisterCompileForms()
{
    FreeArgumentForms();
    for (const TFormSize& entry : FormSizes) {
        if (entry.Id == ChartFormId)
            continue;
        TArgumentForm form;
        form.BlockSize = entry.Size;
        if (const THandlers* handlers = HandlersOf(entry.Id)) {
            form.ParseConstants = handlers->Parse;
            form.Load = handlers->Load;
            form.Compile = handlers->Compile;
        }
        if (!RegisterArgumentForm(entry.Id, form)) {
            FreeArgumentForms();
            return false;
        }
    }
    return true;
}

bool FormTableFree()
{
    FreeArgumentForms();
    return true;
}

bool RegisterMethodForms()
{
    ReleaseMethodForms();
    MethodRows = new (std::nothrow) TMethodRows;
    if (MethodRows == nullptr)
        return false;
    for (int i = 0; i < MethodRowCount; ++i) {
        if (MethodRowLengths[i] == 0)
            continue;
        MethodRows->Rows[i].reset(new (std::nothrow) const TArgumentForm*[MethodRowLengths[i]]());
        if (!MethodRows->Rows[i]) {
            ReleaseMethodForms();
            return false;
        }
    }
    bool ok = SetEntries(MethodEntriesBeforeChart, std::size(MethodEntriesBeforeChart));
    if (ok && RegisterChartMethodForms != nullptr)
        ok = RegisterChartMethodForms();
    ok = ok && SetEntries(MethodEntriesAfterChart, std::size(MethodEntriesAfterChart));
    if (!ok)
        ReleaseMethodForms();
    return ok;
}

bool ReleaseMethodForms()
{
    delete MethodRows;
    MethodRows = nullptr;
    return true;
}

bool SetMethodForm(ValueType type, int method, int formId)
{
    if (MethodRows == nullptr || !IsObjectType(type))
        return false;
    const int row = type - TypeFirstObject;
    if (!MethodRows->Rows[row] || method < 1 || method > MethodRowLengths[row])
        return false;
    MethodRows->Rows[row][method - 1] = FormById(formId);
    return true;
}

int MethodCount(ValueType type) { return IsObjectType(type) ? MethodRowLengths[type - TypeFirstObject] : 0; }

const TArgumentForm* MethodForm(ValueType type, int method)
{
    if (MethodRows == nullptr || !IsObjectType(type))
        return nullptr;
    const int row = type - TypeFirstObject;
    if (!MethodRows->Rows[row] || method < 1 || method > MethodRowLengths[row])
        return nullptr;
    return MethodRows->Rows[row][method - 1];
}
