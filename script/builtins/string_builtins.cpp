// Strings: part of a string, length, position, case, character codes, the
// number in a text, the "/"-separated parts of an account code and values
// formatted as text in a field width.
#include <cmath>

#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/builtin_errors.h"
#include "script/compiler/constants.h"
#include "accounting/typed_value.h"

namespace {

// Bodies of the string built-ins: each reads its arguments at fixed offsets of the block, works on
// short strings and answers through the value and type it was given. A text argument takes 256
// bytes, so whatever follows the first one starts at offset 256. Bad input mostly gives an empty
// text or 0; only turning a text into a number stops with an error. The two formatting functions
// share one body and differ in a single flag.
ShortStr TextArgument(void* block) { return TBlock(block, 256).Text(0); }



// "-12" in 6 places: "-00012".
ShortStr ZerosAfterSign(const ShortStr& number, int width)
{
    const bool negative = !number.Empty() && number[0] == '-';
    ShortStr digits(number.View().substr(negative ? 1 : 0));
    ShortStr out(negative ? "-" : "");
    out += CharString('0', width - number.Length()).View();
    out += digits.View();
    return out;
}

// A value in a width: numbers through the number formatter ("#" pads with
// blanks, "@" with zeros after the sign), other values as text padded on
// the left ("#") or on the right ("@").
bool FormatValueInWidth(void* block, ValueBuffer& value, ValueType& type, bool zeros)
{
    const TBlock b(block, 259);
    ValueBuffer argument;
    b.GetValue(0, argument);
    const ValueType argumentType = b.Byte(256);
    // For the width and for the decimals alike, 255 means not given.
    const std::uint8_t width = b.Byte(257);
    const std::uint8_t decimals = b.Byte(258);
    ShortStr text;
    if (argumentType == TypeNumber) {
        FormatNumberValue(argument.Number(), width, decimals, '#', text);
        // A leading blank shows that the formatter padded the number. A number that already fills
        // its width has none and stays as it is.
        if (zeros && width != 255 && !text.Empty() && text[0] == ' ')
            text = ZerosAfterSign(TrimShort(text), width);
        return AnswerText(value, type, text);
    }
    if (IsStringKind(argumentType))
        text = argument.Text;
    else
        ValueToText(argument, argumentType, text);
    // For a time the decimals are a count of characters to keep, not of digits: 5 keeps the first
    // five.
    if (argumentType == TypeTime && decimals != 255)
        text.CutAt(decimals);
    if (width != 255)
        text = zeros ? PadRightBlank(text, width) : PadLeftBlank(text, width);
    return AnswerText(value, type, text);
}

}  // namespace

LV_FUNCTION(FnSubstring)
{
    (void)run;
    const TBlock b(block, 258);
    const ShortStr text = b.Text(0);
    int start = b.Byte(256);
    const int count = b.Byte(257);
    // Positions count from 1, and 0 is taken as 1. Start 3 and count 2 of "ABCDE" give "CD".
    if (start == 0)
        start = 1;
    ShortStr part;
    // The check keeps substr from throwing on a start beyond the text, which answers an empty
    // part. A count reaching past the end is cut by substr itself.
    if (start <= text.Length())
        part.Assign(text.View().substr(std::size_t(start - 1), std::size_t(count)));
    return AnswerText(value, type, part);
}

LV_FUNCTION(FnLength) { (void)run; return AnswerNumber(value, type, TextArgument(block).Length()); }

LV_FUNCTION(FnPosition)
{
    (void)run;
    const TBlock b(block, 512);
    return AnswerNumber(value, type, PosFrom(b.Text(0), b.Text(256), 1));
}

LV_FUNCTION(FnUpper) { (void)run; return AnswerText(value, type, UpperShort(TextArgument(block))); }
LV_FUNCTION(FnLower) { (void)run; return AnswerText(value, type, LowerShort(TextArgument(block))); }

LV_FUNCTION(FnCharCode)
{
    (void)run;
    const ShortStr text = TextArgument(block);
    // The cast keeps codes above 127 positive: the character 0xCB gives 203, not -53. An empty
    // text gives 0.
    return AnswerNumber(value, type, text.Empty() ? 0 : static_cast<std::uint8_t>(text[0]));
}

LV_FUNCTION(FnCharOfCode)
{
    std::uint8_t code = 0;
    // The empty answer is set first because a number that does not convert to a byte still ends
    // the function with success.
    AnswerText(value, type, ShortStr());
    if (!RealToByte(run, code, TBlock(block, 10).Number(0)))
        return true;
    return AnswerText(value, type, ShortStr(std::string_view(reinterpret_cast<const char*>(&code), 1)));
}

LV_FUNCTION(FnCodePart)
{
    (void)run;
    const TBlock b(block, 266);
    int position = 0;
    ShortStr word;
    const std::int32_t n = RoundToInt32(b.Number(256));
    // Parts count from 1: part 2 of "10/2/5" is "2". A number rounding to less than 1 leaves the
    // word empty.
    if (n >= 1)
        GetWordN(n, b.Text(0), CharSet("/"), position, word);
    return AnswerText(value, type, word);
}

LV_FUNCTION(FnNumberFromText)
{
    const ShortStr text = TextArgument(block);
    long double x = 0;
    if (!ShortToFloat(text, x)) {
        // The message detail is the text in quotes followed by the second half of the message.
        ShortStr more("\"");
        more += text.View();
        more += "\" ";
        more += LoadResString(TextNotANumber2).View();
        ReportBuiltinError(run, TextNotANumber1, more);
        return false;
    }
    return AnswerNumber(value, type, x);
}

LV_FUNCTION(FnIsNumber)
{
    (void)run;
    long double x = 0;
    value.Clear();
    // Uses the same conversion as FnNumberFromText, so a true answer means that function accepts
    // the text too.
    value.SetLogical(ShortToFloat(TextArgument(block), x));
    type = TypeLogical;
    return true;
}

LV_FUNCTION(FnToText) { (void)run; return FormatValueInWidth(block, value, type, false); }
LV_FUNCTION(FnToTextZeros) { (void)run; return FormatValueInWidth(block, value, type, true); }
