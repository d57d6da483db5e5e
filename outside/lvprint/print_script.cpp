// Reader of the print script: one statement a line; the function frame
// around them, settings "Name = value", then output, frame and page-break
// calls with number and quoted-text arguments (a quote doubled inside).
#include "outside/lvprint/print_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Keywords in code page 1251.
const std::string kFunction = "\xD4\xD3\xCD\xCA\xD6\xC8\xDF";             // ФУНКЦИЯ
// The keyword constants are in capitals because script words pass through Upper before the
// comparison; an entry with a small letter would never match.
const std::string kPrint = "\xCF\xC5\xD7\xC0\xD2\xDC";                     // ПЕЧАТЬ
const std::string kFunctionEnd = "\xCA\xCE\xCD\xC5\xD6_\xD4\xD3\xCD\xCA\xD6\xC8\xC8";  // КОНЕЦ_ФУНКЦИИ
const std::string kOutput = "\xC2\xDB\xC2\xC5\xD1\xD2\xC8";                // ВЫВЕСТИ
const std::string kFrame = "\xC2\xD1\xD2\xC0\xC2\xC8\xD2\xDC_\xD0\xC0\xCC\xCA\xD3";  // ВСТАВИТЬ_РАМКУ
const std::string kPageEnd = "\xCA\xCE\xCD\xC5\xD6_\xD1\xD2\xD0\xC0\xCD\xC8\xD6\xDB";  // КОНЕЦ_СТРАНИЦЫ
const std::string kYes = "\xC4\xC0";                                       // ДА
const std::string kNo = "\xCD\xC5\xD2";                                    // НЕТ

// Works on code page 1251 bytes: а to я lie 32 above their capitals, so 0xE4 (д) becomes 0xC4 (Д),
// while ё (0xB8) lies apart and is mapped by hand.
char Upper(char c)
{
    // Where char is signed, Cyrillic bytes are negative and the comparison with 0xE0 would never
    // hold, hence the unsigned copy.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return static_cast<char>(u - 32);
    if (u >= 0xE0)
        return static_cast<char>(u - 32);
    if (u == 0xB8)
        return static_cast<char>(0xA8);
    return c;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = Upper(c);
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips a carriage return at the end only, so lines ending in CR LF read like those ending in LF,
// and a line holding just a CR comes out empty.
std::string Trimmed(const std::string& text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && (IsBlank(text[last - 1]) || text[last - 1] == '\r'))
        --last;
    return text.substr(first, last - first);
}

// One argument list "(a, b, "c")" taken apart.
class TArguments {
public:
    explicit TArguments(std::string text) : text_(std::move(text)) {}

    bool Open() { return Skip() && Take('('); }
    // Blanks may follow the bracket, but anything else after it makes the call malformed.
    bool Close() { return Skip() && Take(')') && Skip() && at_ == text_.size(); }
    bool Comma() { return Skip() && Take(','); }
    // Looks without taking the bracket, so Call can test for an optional argument and still finish
    // with Close.
    bool AtClose() { return Skip() && at_ < text_.size() && text_[at_] == ')'; }
    bool End() { return Skip() && at_ == text_.size(); }

    // Reads an optionally signed whole number within low to high, both included; out is left alone
    // on failure.
    bool Integer(int low, int high, int& out)
    {
        Skip();
        std::size_t start = at_;
        if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+'))
            ++at_;
        // The limit of 9 characters includes the sign and keeps the value within a 32-bit long:
        // 999999999 passes, while -123456789 stops after eight digits and is refused below.
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start < 9)
            ++at_;
        if (at_ == start || (at_ - start == 1 && (text_[start] == '-' || text_[start] == '+')))
            return false;
        if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            return false;  // too many digits
        const long value = std::strtol(text_.substr(start, at_ - start).c_str(), nullptr, 10);
        if (value < low || value > high)
            return false;
        out = static_cast<int>(value);
        return true;
    }

    // A quoted text with doubled quotes inside; at most 255 characters.
    bool Quoted(std::string& out)
    {
        Skip();
        if (!Take('"'))
            return false;
        out.clear();
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            // A doubled quote skips its second half and falls through to be stored once, so "a""b"
            // yields a"b; a single quote ends the text. The 255 limit therefore counts characters
            // after undoubling, and a text of exactly 255 still reaches its closing quote.
            if (c == '"') {
                if (at_ < text_.size() && text_[at_] == '"') {
                    ++at_;
                } else {
                    return true;
                }
            }
            if (out.size() >= 255)
                return false;
            out.push_back(c);
        }
        return false;  // no closing quote
    }

    // Takes an unquoted word up to a blank, comma or closing bracket and returns it in capitals,
    // as YesNo expects.
    bool Word(std::string& out)
    {
        Skip();
        const std::size_t start = at_;
        while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != ',' && text_[at_] != ')')
            ++at_;
        out = Upper(text_.substr(start, at_ - start));
        return !out.empty();
    }

private:
    // Answers true even when there is nothing to skip, so that it can stand at the head of an &&
    // chain.
    bool Skip()
    {
        while (at_ < text_.size() && IsBlank(text_[at_]))
            ++at_;
        return true;
    }
    bool Take(char c)
    {
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    std::string text_;
    // Next character to read, from 0 to text_.size(). A failed read does not put it back, so
    // callers give up on the first failure instead of trying another form.
    std::size_t at_ = 0;
};

// The word must already be in capitals; an unknown word leaves the flag unchanged.
bool YesNo(const std::string& word, bool& flag)
{
    if (word == kYes || word == "TRUE" || word == "1")
        flag = true;
    else if (word == kNo || word == "FALSE" || word == "0")
        flag = false;
    else
        return false;
    return true;
}

// A number with a point: 0 to high, at most 12 characters.
bool Decimal(const std::string& text, double high, double& out)
{
    if (text.empty() || text.size() > 12)
        return false;
    // strtod alone would also accept signs, exponents, hexadecimal and "inf"; this filter leaves
    // digits and points only.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The check that all the text was used refuses "1.2.3", where strtod stops at the second
    // point, and a lone ".", where it converts nothing.
    if (end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0 || value > high)
        return false;
    out = value;
    return true;
}

// Expects a line containing '=', which ReadPrintScript has checked. The split is at the first one,
// so a quoted description may contain more. A repeated setting overwrites the earlier value.
// Reasons are taken as UTF-8 by WinMain, which converts them to code page 1251, unlike the
// keywords, which are spelled as 1251 bytes.
bool Setting(const std::string& line, TPrintScript& script, std::string& reason)
{
    const std::size_t equals = line.find('=');
    const std::string name = Upper(Trimmed(line.substr(0, equals)));
    const std::string value = Trimmed(line.substr(equals + 1));
    if (name == "DESCRIPTION") {
        TArguments quoted(value);
        if (!quoted.Quoted(script.Description) || !quoted.End()) {
            reason = "описание — не текст в кавычках";
            return false;
        }
        return true;
    }
    if (name == "LANDSCAPE") {
        if (!YesNo(Upper(value), script.Landscape)) {
            reason = "ориентация — не ДА и не НЕТ";
            return false;
        }
        return true;
    }
    // The order fixes the index into script.Margins: 0 left, 1 top, 2 right, 3 bottom.
    const char* const margins[] = {"LEFTMARGIN", "TOPMARGIN", "RIGHTMARGIN", "BOTTOMMARGIN"};
    for (int i = 0; i < 4; ++i)
        if (name == margins[i]) {
            if (!Decimal(value, 100, script.Margins[i])) {
                reason = "поле — не число от 0 до 100 сантиметров";
                return false;
            }
            return true;
        }
    if (name == "DRAWSCALE") {
        // Decimal checks only 0 and the upper bound, so the lower limit needs its own test.
        if (!Decimal(value, 10, script.Scale) || script.Scale < 0.01) {
            reason = "масштаб — не число от 0.01 до 10";
            return false;
        }
        return true;
    }
    reason = "неизвестная настройка";
    return false;
}

// Counts the border cells of a frame: two horizontal edges of Width + 1 and two vertical ones of
// at least 1. Width 10 and height 4 give 2 * 11 + 2 * 4 = 30; height 0 gives 22 + 2 = 24.
std::size_t EdgeCells(const TPrintFrame& frame)
{
    return 2 * (std::size_t(frame.Width) + 1) + 2 * std::size_t(std::max(frame.Height, 1));
}

// Matches the name before the bracket and reads its arguments in order. An item joins the script
// only after its whole call has been accepted. edgeCells is the caller's running total across all
// frames of the script.
bool Call(const std::string& line, TPrintScript& script, std::string& reason, std::size_t& edgeCells)
{
    const std::size_t open = line.find('(');
    if (open == std::string::npos) {
        reason = "неизвестный оператор";
        return false;
    }
    const std::string name = Upper(Trimmed(line.substr(0, open)));
    // The opening bracket stays in the text, since Open takes it.
    TArguments a(line.substr(open));
    if (name == kOutput) {
        TPrintText text;
        if (!a.Open() || !a.Integer(1, kMostColumn, text.Column) || !a.Comma() ||
            !a.Integer(1, kMostLine, text.Line) || !a.Comma() || !a.Quoted(text.Text)) {
            reason = "ВЫВЕСТИ ждёт колонку, строку и текст в кавычках";
            return false;
        }
        // The bold flag may be left out, and text.Bold then keeps its initial value. A call that
        // breaks off after the text also enters here, so it is reported as a bad flag and not as a
        // missing bracket.
        if (!a.AtClose()) {
            std::string word;
            if (!a.Comma() || !a.Word(word) || !YesNo(word, text.Bold)) {
                reason = "признак жирного шрифта — не ДА и не НЕТ";
                return false;
            }
        }
        if (!a.Close()) {
            reason = "ожидалась закрывающая скобка";
            return false;
        }
        script.Texts.push_back(std::move(text));
        return true;
    }
    if (name == kFrame) {
        TPrintFrame frame;
        if (!a.Open() || !a.Integer(1, kMostColumn, frame.Column) || !a.Comma() ||
            !a.Integer(1, kMostLine, frame.Line) || !a.Comma() || !a.Integer(0, kMostColumn, frame.Width) ||
            !a.Comma() || !a.Integer(0, kMostLine, frame.Height)) {
            reason = "рамке нужны колонка, строка, ширина и высота";
            return false;
        }
        // The line width is optional too: at the closing bracket nothing is read and
        // frame.LineWidth keeps its initial value.
        if (!a.AtClose() && (!a.Comma() || !a.Integer(1, 10, frame.LineWidth))) {
            reason = "толщина линии рамки — не от 1 до 10";
            return false;
        }
        if (!a.Close()) {
            reason = "ожидалась закрывающая скобка";
            return false;
        }
        // The total is checked before the frame is stored, so many moderate frames are refused
        // just like one huge frame.
        edgeCells += EdgeCells(frame);
        if (edgeCells > kMostFrameEdgeCells) {
            reason = "рамки сценария слишком велики";
            return false;
        }
        script.Frames.push_back(frame);
        return true;
    }
    if (name == kPageEnd) {
        int at = 0;
        if (!a.Open() || !a.Integer(1, kMostLine, at) || !a.Close()) {
            reason = "разрыву страницы нужна строка";
            return false;
        }
        // Breaks are kept in script order; neither sorting nor removal of duplicates happens here.
        script.PageBreaks.push_back(at);
        return true;
    }
    reason = "неизвестный оператор";
    return false;
}

}  // namespace

// Runs each non-blank line through three states: header, body, end. It stops at the first error,
// and the script may then be partly filled, so use it only when the answer is true.
bool ReadPrintScript(const std::string& text, TPrintScript& script, TPrintScriptError& error)
{
    script = TPrintScript();
    error = TPrintScriptError();
    // WinMain stops reading once the text exceeds this limit, so an oversized file arrives cut
    // short but still too long and is refused here.
    if (text.size() > kMostScriptBytes) {
        error.Reason = "сценарий слишком велик";
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        error.Reason = "в сценарии нулевой байт";
        return false;
    }
    enum { BeforeFunction, InFunction, AfterFunction } state = BeforeFunction;
    std::size_t start = 0, statements = 0, edgeCells = 0;
    // The <= lets a last line without a newline, or an empty text, take one pass; start then
    // becomes size + 1 and ends the loop.
    for (int number = 1; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        // Set before parsing, so Setting and Call need to supply only the reason. Blank lines
        // count in the number but not as statements.
        error.Line = number;
        if (++statements > kMostStatements) {
            error.Reason = "слишком много операторов";
            return false;
        }
        if (state == BeforeFunction) {
            std::string first, second;
            // Without a blank the whole line becomes the first word and the second stays empty,
            // which the test below refuses.
            const std::size_t blank = line.find_first_of(" \t");
            first = Upper(line.substr(0, blank));
            second = blank == std::string::npos ? std::string() : Upper(Trimmed(line.substr(blank)));
            if (first != kFunction || second != kPrint) {
                error.Reason = "сценарий не начинается с функции печати";
                return false;
            }
            state = InFunction;
            continue;
        }
        if (state == AfterFunction) {
            error.Reason = "операторы после конца функции";
            return false;
        }
        if (Upper(line) == kFunctionEnd) {
            state = AfterFunction;
            continue;
        }
        // Whichever of '=' and '(' comes first decides: DESCRIPTION = "a (b)" is a setting, while
        // an output call with the text "a=b" is a call.
        const std::size_t equals = line.find('='), open = line.find('(');
        const bool setting = equals != std::string::npos && (open == std::string::npos || equals < open);
        if (setting ? !Setting(line, script, error.Reason) : !Call(line, script, error.Reason, edgeCells))
            return false;
    }
    if (state != AfterFunction) {
        // A missing beginning or end belongs to no line, and with 0 WinMain leaves out the line
        // prefix.
        error.Line = 0;
        error.Reason = state == BeforeFunction ? "сценарий пуст" : "у функции нет конца";
        return false;
    }
    // Clears the line number left by the last statement, so success leaves no trace of an error.
    error = TPrintScriptError();
    return true;
}
