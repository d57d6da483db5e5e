#include "script/compiler/field_markup.h"

#include "accounting/money.h"
#include "script/compiler/compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_import.h"
#include "script/runtime/run_context.h"

namespace {

constexpr int kFieldNameLength = 31;

bool IsSimpleMarker(char c) { return c == '#' || c == '$' || c == '@'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

void ControlCharsToBlanks(const ShortStr& text, ShortStr& out)
{
    out = text;
    if (out.Length() == ShortStr::MaxLength)
        out.SetLength(ShortStr::MaxLength - 1);
    for (int i = 0; i < out.Length(); ++i)
        if (static_cast<unsigned char>(out[i]) < 32)
            out[i] = ' ';
}

bool TMarkupPageText::Take(std::string& line)
{
    if (commentDepth_ == 0) {
        if (inSection_) {
            if (LineStartsWithKeyword(line, KeywordSectionEnd))
                inSection_ = false;
            return false;
        }
        if (LineStartsWithKeyword(line, KeywordSectionBegin)) {
            inSection_ = true;
            return false;
        }
    }
    for (char& c : line) {
        if (c == '{') {
            ++commentDepth_;
            c = ' ';
        } else if (c == '}' && commentDepth_ > 0) {
            --commentDepth_;
            c = ' ';
        } else if (commentDepth_ > 0) {
            c = ' ';
        }
    }
    return true;
}

bool ReadMarkupSize(const std::string& line, std::size_t& at, TMarkupSize& size)
{
    int* targets[] = {&size.Width, &size.Decimals};
    for (int* target : targets) {
        if (at >= line.size() || line[at] != ':')
            return true;
        ++at;
        if (at >= line.size() || !IsDigit(line[at]))
            return false;
        int value = 0;
        while (at < line.size() && IsDigit(line[at])) {
            value = value * 10 + (line[at] - '0');
            if (value > 255)
                return false;
            ++at;
        }
        *target = value;
    }
    return true;
}

bool ParseSimpleFieldMarkup(const std::vector<std::string>& lines, std::vector<TFormFieldDescriptor*>& out)
{
    TMarkupPageText pageText;
    for (std::size_t lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        std::string line = lines[lineIndex].substr(0, ShortStr::MaxLength);
        if (!pageText.Take(line))
            continue;
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (!IsSimpleMarker(line[at]))
                continue;
            const std::size_t marker = at;
            std::size_t scan = at + 1;
            while (scan < line.size() && IsBlankChar(line[scan]))
                ++scan;
            if (scan >= line.size() || !IsIdentifierStart(line[scan]))
                continue;
            const std::size_t nameStart = scan;
            while (scan < line.size() && IsIdentifierChar(line[scan]) && scan - nameStart < kFieldNameLength)
                ++scan;
            const std::string name = line.substr(nameStart, scan - nameStart);
            TMarkupSize size;
            if (!ReadMarkupSize(line, scan, size))
                continue;
            if (size.Width == 255) {
                if (scan >= line.size() || !IsSimpleMarker(line[scan]))
                    continue;
                while (scan < line.size() && IsSimpleMarker(line[scan]))
                    ++scan;
                size.Width = static_cast<int>(scan - marker);
                if (size.Decimals == 255)
                    size.Decimals = MoneyDecimalsIfFit(size.Width);
            }
            TFormFieldDescriptor* descriptor =
                CreateFormFieldDescriptor(name, 1, 2, static_cast<std::int32_t>(marker + 1),
                                          static_cast<std::int32_t>(lineIndex + 1), size.Width, size.Decimals);
            if (descriptor == nullptr)
                return false;
            out.push_back(descriptor);
            at = scan - 1;
        }
    }
    return true;
}
