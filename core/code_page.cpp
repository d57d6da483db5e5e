// Code page 866 <-> 1251 by two 256-entry tables built once from the rules
// below; the rules are kept readable and the tables make the per-character
// work a lookup.
#include "core/code_page.h"

#include <array>

namespace {

// Translates single bytes between the two code pages by looking them up in 256-entry tables. Each
// table is built on its first use and kept; the character, byte-range, CStr and ShortStr functions
// share it. One byte becomes exactly one byte, so text is converted in place and its length never
// changes. The switch is looked at on every call, and while it is off text passes through
// untouched. A conversion must be applied once only: 0x80 becomes 0xC0, and a second OemToAnsi
// pass would make that "?".
bool g_conversionOn = true;

using Table = std::array<unsigned char, 256>;

Table BuildOemToAnsi()
{
    Table t{};
    // The default that the rules below override. What they leave out stays "?": 0xB0 to 0xDF, 0xFB
    // and 0xFE.
    for (int c = 0; c < 256; ++c)
        t[c] = c < 0x80 ? c : '?';
    // The letters lie in one run in 1251 but in two in 866, hence two shifts: 0x80 to 0xAF become
    // 0xC0 to 0xEF, and 0xE0 to 0xEF become 0xF0 to 0xFF.
    for (int c = 0x80; c <= 0xAF; ++c)
        t[c] = static_cast<unsigned char>(c + 0x40);
    for (int c = 0xE0; c <= 0xEF; ++c)
        t[c] = static_cast<unsigned char>(c + 0x10);
    static const unsigned char kPairs[][2] = {{0xF0, 0xA8}, {0xF1, 0xB8}, {0xF2, 0xAA}, {0xF3, 0xBA}, {0xF4, 0xAF},
                                              {0xF5, 0xBF}, {0xF6, 0xA1}, {0xF7, 0xA2}, {0xF8, 0xB0}, {0xF9, 0x95},
                                              {0xFA, 0xB7}, {0xFC, 0xB9}, {0xFD, 0xA4}, {0xFF, 0xA0}};
    for (auto &p : kPairs)
        t[p[0]] = p[1];
    return t;
}

Table BuildAnsiToOem()
{
    Table t{};
    for (int c = 0; c < 256; ++c)
        t[c] = c < 0x80 ? c : '?';
    // The two letter shifts of BuildOemToAnsi undone: 0xC0 becomes 0x80 and 0xF0 becomes 0xE0, so
    // letters survive a round trip.
    for (int c = 0xC0; c <= 0xEF; ++c)
        t[c] = static_cast<unsigned char>(c - 0x40);
    for (int c = 0xF0; c <= 0xFF; ++c)
        t[c] = static_cast<unsigned char>(c - 0x10);
    // The pairs down to 0xA0 mirror those in BuildOemToAnsi; change both lists together, or these
    // characters no longer come back as they were. The rest are one-way: 0x93 becomes a straight
    // quote, which stays one on the way back. Even 0x98 does not return, as OemToAnsi turns it
    // into 0xD8.
    static const unsigned char kPairs[][2] = {{0xA8, 0xF0},
                                              {0xB8, 0xF1},
                                              {0xAA, 0xF2},
                                              {0xBA, 0xF3},
                                              {0xAF, 0xF4},
                                              {0xBF, 0xF5},
                                              {0xA1, 0xF6},
                                              {0xA2, 0xF7},
                                              {0xB0, 0xF8},
                                              {0x95, 0xF9},
                                              {0xB7, 0xFA},
                                              {0xB9, 0xFC},
                                              {0xA4, 0xFD},
                                              {0xA0, 0xFF},
                                              // Quotation marks of every kind become the straight double quote.
                                              {0x82, '"'},
                                              {0x84, '"'},
                                              {0x8B, '"'},
                                              {0x91, '"'},
                                              {0x92, '"'},
                                              {0x93, '"'},
                                              {0x94, '"'},
                                              {0x9B, '"'},
                                              {0xAB, '"'},
                                              {0xBB, '"'},
                                              {0x85, '.'},
                                              {0x96, '-'},
                                              {0x97, '-'},
                                              {0xAD, '-'},
                                              {0xA6, '|'},
                                              {0xA3, 'J'},
                                              {0xBC, 'j'},
                                              {0xB2, 'I'},
                                              {0xB3, 'i'},
                                              {0xBD, 'S'},
                                              {0xBE, 's'},
                                              {0x98, 0x98}}; // undefined in 1251: passed through
    // Runs last, so that a pair replaces the "?" set above.
    for (auto &p : kPairs)
        t[p[0]] = p[1];
    return t;
}

const Table &OemToAnsiTable()
{
    // A local static is built once, at the first call, even when several threads arrive together.
    static const Table t = BuildOemToAnsi();
    return t;
}

const Table &AnsiToOemTable()
{
    static const Table t = BuildAnsiToOem();
    return t;
}

} // namespace

bool CodePageConversionOn() { return g_conversionOn; }
void SetCodePageConversion(bool on) { g_conversionOn = on; }

unsigned char OemToAnsiChar(unsigned char code) { return g_conversionOn ? OemToAnsiTable()[code] : code; }

unsigned char AnsiToOemChar(unsigned char code) { return g_conversionOn ? AnsiToOemTable()[code] : code; }

void OemToAnsiBytes(char *text, std::size_t length)
{
    if (!text || !g_conversionOn)
        return;
    const Table &t = OemToAnsiTable();
    // Plain char may be signed, so without the cast a letter such as 0xC0 would give a negative
    // index.
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(t[static_cast<unsigned char>(text[i])]);
}

void AnsiToOemBytes(char *text, std::size_t length)
{
    if (!text || !g_conversionOn)
        return;
    const Table &t = AnsiToOemTable();
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(t[static_cast<unsigned char>(text[i])]);
}

void OemToAnsiCStr(char *text)
{
    // The length must not be taken of a null pointer, so the check in OemToAnsiBytes would come
    // too late. No byte but 0 maps to 0, so the text keeps its end.
    if (text)
        OemToAnsiBytes(text, std::char_traits<char>::length(text));
}

void AnsiToOemCStr(char *text)
{
    if (text)
        AnsiToOemBytes(text, std::char_traits<char>::length(text));
}

// The stored length decides the range here, so a nul inside the text does not end the conversion.
void OemToAnsiShort(ShortStr &text) { OemToAnsiBytes(text.Text(), static_cast<std::size_t>(text.Length())); }

void AnsiToOemShort(ShortStr &text) { AnsiToOemBytes(text.Text(), static_cast<std::size_t>(text.Length())); }
