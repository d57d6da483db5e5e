// Searching blank files: a blank is not plain text, so the find control
// reads it through a provider that lists its searchable texts one by one,
// each with a place text that tells the results pane where it was found:
//
//   kind 1  title, each of its two variants          "<word 1>"
//   kind 2  part, each of its two variants           "<word 2>"
//   kind 3  identifiers 1 to 5                       "<word 3>"
//   kind 4  archive, set-up program, help file       "<word 4>"
//   kind 5  a text line                              "<word 5>:<line>"
//   kind 6  a text of an element                     "<word 6>:<element name>"
//   kind 7  a formulae line                          "<word 7>:<line>"
//
// The words are texts 15165 to 15171; lines count from 1. Picking a found
// place parses its text back (ParseFoundPlace).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/seekpane3/seekpane3.h"

class TBlankModel;

struct TSearchItem {
    std::uint8_t Kind = 0;
    std::int32_t Number = 0;  // the line of kinds 5 and 7
    std::string Name;         // the element of kind 6
    std::string Text;
};
using TSearchItems = std::vector<TSearchItem>;

inline constexpr std::uint16_t kTextFirstPlaceWord = 15165;

std::string FoundPlaceText(const TSearchItem& item);
// The kind 1 to 7 of a place text with its line or element name; 0 for a
// text that is no place.
int ParseFoundPlace(const std::string& place, std::int32_t& number, std::string& name);

// Appends the searchable texts of the blank: header, text lines, elements,
// formulae.
void EnumBlankSearchTexts(const TBlankModel& blank, TSearchItems& items);

// One blank file's texts as the find control walks them.
class TBlankSearchContext {
public:
    // Nil unless bit 0 of the flags is set.
    static std::unique_ptr<TBlankSearchContext> Create(const std::string& fileName, std::uint32_t flags);
    virtual ~TBlankSearchContext() = default;

    // Reads the blank in a hidden view; false when it cannot be read.
    virtual bool Load();
    // Question 1: whether every item has been given; other questions: false.
    virtual bool AtEnd(int question) const;
    // The current item's place or text; false without a current item. A
    // step of 2 moves on to the next item after the text.
    virtual bool Place(std::string& text) const;
    virtual bool Text(int step, std::string& text);

    const std::string FileName;
    const std::uint32_t Flags;
    TSearchItems Items;
    std::size_t Index = 0;

protected:
    TBlankSearchContext(std::string fileName, std::uint32_t flags)
        : FileName(std::move(fileName)), Flags(flags)
    {
    }
};

// The table handed to the find control for the category "blank".
const TSeekProvider& BlankSearchProvider();
