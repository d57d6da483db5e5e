// TBlankHeader: block 1 of a binary blank file. Layout (little-endian; a
// text line is the stored form of TTextLine; version >= a.b compares major
// first):
//
//   #   size          content                                present when
//   1   text line     format line                            always
//   2   text line     title (two variants joined by "~")     always
//   3   text line     part (section), likewise               always
//   4   text line     archive file name                      always
//   5   text line     first archive identifier               always
//   6   16            option bytes (below)                   always
//   7   2             major version                          always
//   8   2             minor version                          always
//   9   4             sealed block number (blank_guards.h)   minor >= 34
//   10  50            font record (16-bit LOGFONT)           version >= 1.11
//   11  16 or 10      page setup: int16 size + 14 bytes;     version >= 1.11
//                     up to 1.20 the old 10 bytes (margins, scale)
//   12  4 text lines  archive identifiers 2 to 5             version >= 1.30
//   13  2             archive identifier flags (1 date, 2 time) version >= 1.30
//   14  2             a value carried unchanged              version >= 1.30
//   15  ShortStr      setup program file                     >= 1.32, option bit 0
//   16  ShortStr      help file                              >= 1.32, option bit 1
//   17  2             help topic                             >= 1.32, option bit 1
//
// Option bytes: byte 0 bit 0 own compile options; bytes 2-7 three compile
// option words; bytes 8-11 carried; bytes 12-15 option word: bit 0 setup
// program, 1 help, 2 autorun, 3 hidden, 4 noprint1st, 5 custom_print_ini,
// 6 recalc_on_print_settings_change, 7 use_similar_lib, 8 init_validate,
// bits 16-31 the format version index. Bytes 8-15 are cleared when read from
// a file of minor version below 32 that has the extra part (1.30, 1.31).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "blanks/model/blank_neighbours.h"
#include "blanks/model/text_line.h"
#include "core/short_str.h"

class TBaseStream;
class TBlankXmlCursor;

// The four known format lines (cp1251).
extern const char* const kFormatLineFirst;    // " ЛВ(w) : формат бланка : Вельмира"
extern const char* const kFormatLineSecond;   // " ЛВ(w) : формат бланка : ЗАРЕВИК"
extern const char* const kFormatLineOldFirst; // " ЛВ(w) : Формат бланка "
extern const char* const kFormatLineOldSecond;// " ЛВ(w) : Формат бланка ЗАРЕВИК"

enum : std::uint32_t {
    kBlankOptSetup = 1u << 0,
    kBlankOptHelp = 1u << 1,
    kBlankOptAutorun = 1u << 2,
    kBlankOptHidden = 1u << 3,
    kBlankOptNoPrintFirst = 1u << 4,
    kBlankOptCustomPrintIni = 1u << 5,
    kBlankOptRecalcOnPrintSettings = 1u << 6,
    kBlankOptUseSimilarLib = 1u << 7,
    kBlankOptInitValidate = 1u << 8,
};

class TBlankHeader {
public:
    static constexpr int kCurrentMajor = 1;
    static constexpr int kCurrentMinor = 34;

    TTextLine FormatLine;
    TTextLine Title;
    TTextLine Part;
    TTextLine Archive;
    TTextLine FirstIdent;
    std::array<std::uint8_t, 16> OptionBytes{};
    std::int32_t Major = 1;
    std::int32_t Minor = 1;
    std::uint8_t Block = 0;
    TPageSetupRecord PageSetup{};
    TBlankFontRecord Font{};
    TTextLine Idents[4];
    std::int32_t IdentFlags = 3;
    std::int32_t Reserved = 0;
    std::string SetupProgram;
    std::string HelpFile;
    std::uint16_t HelpTopic = 0;

    // The defaults of a new header with the title and part given.
    TBlankHeader(std::string_view title, std::string_view part);

    // Binary form; Load answers true on failure (format line unreadable or
    // broken seal). Short reads leave zeros and the stream's status.
    bool Load(TBaseStream& stream);
    // Writes at the current version (1.34); the stream's status tells.
    void Store(TBaseStream& stream);
    // XML children of the header: "id", "format", "block", "title",
    // "alt_title", "part", "alt_part", the option states, "archive", "font",
    // "print_settings", "archive_ident", "compiler", "setup_lvx", "help".
    // False at the first failing cursor step.
    bool StoreXml(TBlankXmlCursor& cursor) const;
    bool LoadXml(TBlankXmlCursor& cursor);
    // True when the format line is none of the four known lines.
    bool Check() const;
    void SetCurrentVersion() { Major = kCurrentMajor; Minor = kCurrentMinor; }
    bool VersionAtLeast(int major, int minor) const { return Major > major || (Major == major && Minor >= minor); }
};

// A copy of every field but the font, which is the program's document font.
TBlankHeader CopyBlankHeader(const TBlankHeader& other);

bool BlankIsZarevik(const TBlankHeader& h);
void BlankSetZarevik(TBlankHeader& h, bool zarevik);
std::uint16_t FormatVersionIndex(const TBlankHeader& h);
void SetFormatVersionIndex(TBlankHeader& h, std::uint16_t index);
std::uint8_t BlankBlock(const TBlankHeader& h);
// Values outside 1..8 become 0.
void BlankSetBlock(TBlankHeader& h, int block);
bool BlankUsesCompiler(const TBlankHeader& h);
bool BlankSetUsesCompiler(TBlankHeader& h, bool on);
TCompileOptionWords BlankCompileOptions(const TBlankHeader& h);
void BlankSetCompileOptions(TBlankHeader& h, const TCompileOptionWords& words);
std::uint32_t BlankOptionWord(const TBlankHeader& h);
bool BlankOption(const TBlankHeader& h, std::uint32_t bit);
void BlankSetOption(TBlankHeader& h, std::uint32_t bit, bool on);
void BlankSetSetupProgram(TBlankHeader& h, const std::string& file);
void BlankSetHelp(TBlankHeader& h, const std::string& file, std::uint16_t topic);
// Minor >= 33 and format version index >= 7: the file has the events block
// and the 20-byte tail.
bool HasEventsBlock(const TBlankHeader& h);
bool IsBefore131(const TBlankHeader& h);

// ---- titles: "~" joins two variants
void SplitAtTilde(std::string_view text, std::string& first, std::string& second);
std::string JoinTilde(std::string_view first, std::string_view second);
std::string TitlePart(int variant, std::string_view text);
std::string TitleText(std::string_view text);
std::string ReplaceTitlePart(std::string_view text, std::string_view replacement);
std::string BlankTitleText(const TBlankHeader& h);
std::string BlankPartText(const TBlankHeader& h);
// The edition, version and block description; the format line with version.
ShortStr EditionText(const TBlankHeader& h);
ShortStr FormatLineWithVersion(const TBlankHeader& h);
