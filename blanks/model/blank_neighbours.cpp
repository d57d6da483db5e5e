// Values the blank model takes from the rest of the program.
#include "blanks/model/blank_neighbours.h"

// Every pointer starts null and is tested at each call below, so a lookup may be installed at any
// time and counts from the next call.
TBlankNeighbours BlankNeighbours;

TCompileOptionWords ProgramCompileOptions()
{
    return BlankNeighbours.CompileOptions != nullptr ? BlankNeighbours.CompileOptions() : TCompileOptionWords{};
}

TPageSetupRecord ProgramDefaultPageSetup()
{
    if (BlankNeighbours.DefaultPageSetup != nullptr)
        return BlankNeighbours.DefaultPageSetup();
    TPageSetupRecord record{};
    // Fields are little-endian int16, so setting the low byte is enough: 16 is stored as 10 00
    // hex. The scale is the sixth field, at byte 10.
    record[0] = 16;   // size
    record[10] = 100; // scale 100 %: no scaling
    return record;
}

TBlankFontRecord ProgramDocumentFont()
{
    return BlankNeighbours.DocumentFont != nullptr ? BlankNeighbours.DocumentFont() : TBlankFontRecord{};
}

int TitleVariant()
{
    // Anything but 2 counts as 1, so an answer of 0 or 3 gives 1.
    return BlankNeighbours.TitleVariant != nullptr && BlankNeighbours.TitleVariant() == 2 ? 2 : 1;
}

std::string FirstBlankFolder()
{
    return BlankNeighbours.FirstBlankFolder != nullptr ? BlankNeighbours.FirstBlankFolder() : std::string();
}

std::string FirstArchiveFolder()
{
    return BlankNeighbours.FirstArchiveFolder != nullptr ? BlankNeighbours.FirstArchiveFolder() : std::string();
}

bool FixedPitchFontsOnly()
{
    return BlankNeighbours.FixedPitchFontsOnly != nullptr && BlankNeighbours.FixedPitchFontsOnly();
}
