// The highlight flags of an editor window: which classes of characters and
// words its lines are coloured by (the painter lives with the text editors).
#pragma once

#include <cstdint>

enum : std::uint16_t {
    hfWords = 0x0207,     // any of these: the word classes 1, 2, 3, 8, 9, 10
    hfLatin = 0x0010,
    hfSymbols = 0x0020,
    hfDigits = 0x0040,
    hfComments = 0x0100,
    hfAll = 0x0377,       // formulae, library and typical-operation editors, the sample
    hfCharacters = 0x0070,  // the blank editor: letters, symbols and digits only
};
