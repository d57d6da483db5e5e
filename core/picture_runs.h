// Filling and reading the letter runs of date and time pictures
// ("dd.mm.yyyy", "hh:mm:ss"): the one rule shared by the date and time
// texts.
#pragma once

#include <string>
#include <string_view>

// Pictures longer than this are cut before use.
constexpr std::size_t kMaxPictureLength = 50;

struct PictureField {
    char letter; // lower case; the picture may hold it in either case
    int value;
};

// Every maximal run of one field letter is filled with the field's value:
// a lower-case run padded with zeros, an upper-case one with blanks; a
// number wider than its run keeps its last digits. With blank set the run
// becomes blanks instead. Other characters are copied.
std::string FillPictureRuns(std::string_view picture, const PictureField *fields, int fieldCount, bool blank);

// Reads the number under the run of one letter: the run starts at the
// letter's first occurrence (either case) and lasts while the picture holds
// that letter; blanks in the text are skipped. 0 when the letter is absent,
// the lengths differ or the characters are not a number.
int ReadPictureRun(std::string_view picture, std::string_view text, char letter);
