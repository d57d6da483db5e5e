// What the blank model takes from the rest of the program: the current
// compile options, the default page setup, the document font, the title
// variant option and the first blank and archive folders. The program installs the lookups at start-up; until it
// does (and in tests that set none), the values below are used.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TCompileOptionWords {
    std::uint16_t Words[3] = {0, 0, 0};
};

// The 16-byte page setup record: int16 size (16), left, top, right, bottom
// margins (tenths), scale percent (100 = none), 32-bit flag word.
using TPageSetupRecord = std::array<std::uint8_t, 16>;
// The 50-byte font record (16-bit LOGFONT layout).
using TBlankFontRecord = std::array<std::uint8_t, 50>;

struct TBlankNeighbours {
    TCompileOptionWords (*CompileOptions)() = nullptr;
    TPageSetupRecord (*DefaultPageSetup)() = nullptr;
    TBlankFontRecord (*DocumentFont)() = nullptr;
    // 1, or 2 when the program shows the second title variant.
    int (*TitleVariant)() = nullptr;
    // The first folder of the blank folders and of the archive folders.
    std::string (*FirstBlankFolder)() = nullptr;
    std::string (*FirstArchiveFolder)() = nullptr;
    // The program option that limits the font dialogs to fixed-pitch faces.
    bool (*FixedPitchFontsOnly)() = nullptr;
};
extern TBlankNeighbours BlankNeighbours;

TCompileOptionWords ProgramCompileOptions();
TPageSetupRecord ProgramDefaultPageSetup();
TBlankFontRecord ProgramDocumentFont();
int TitleVariant();
// Empty while the program has not said.
std::string FirstBlankFolder();
std::string FirstArchiveFolder();
// Off while the program has not said.
bool FixedPitchFontsOnly();
