// Converting a DOS blank into a blank: its lines (read unconverted, code
// page 866) hold form feeds for page breaks, box-drawing characters for
// frames, "ВЫЧИСЛИТЬ" ... "КОНЕЦ" blocks of formulae, input fields marked
// as in the typical operations' dialog layouts and output field
// placeholders ("#", "$" or "@" and a name, a run of the same marks after
// the name giving the width). Everything recognised leaves the text; the
// rest becomes the page text in the Windows code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TBlankModel;

// A field found in the text: column and line from 1; width and second size
// 255 when not given; type 1 account, 2 number, 3 date, 8 time, else string.
struct TDeclaredField {
    std::string Name;
    std::int32_t X = 0, Y = 0;
    std::int32_t Width = 255, Second = 255;
    int Type = 0;
};

// The output field placeholders of the lines, outside brace comments, in
// text order. "#" gives a number field, "@" a date, "$" a string.
std::vector<TDeclaredField> ScanOutputPlaceholders(const std::vector<std::string>& lines);

// The input fields the lines declare with the dialog layout's markup ("&"
// number, "*" string, "^" account, "~" date, "\\" time; Type then 2, 0, 1,
// 3, 8); none when the markup does not parse.
std::vector<TDeclaredField> ScanInputDeclarations(const std::vector<std::string>& lines);

// Turns the blank's lines, read from a DOS blank, into its page text,
// elements and formulae.
void ConvertDosBlank(TBlankModel& blank);
