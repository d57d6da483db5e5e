// The colour scheme of the eleven highlight classes: the styles, their
// defaults, the program-wide scheme and its storage in the application's
// INI file (section "Highlight", one "EntryN" a class).
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editors/syntax_words.h"

struct THighlightStyle {
    COLORREF TextColor = 0;
    COLORREF Background = 0;
    bool Bold = false, Italic = false, Underline = false;
    // The system window text colour and window colour stand in for the fields.
    bool DefaultText = true, DefaultBackground = true;
    bool operator==(const THighlightStyle&) const = default;
};

class THighlightScheme {
public:
    // Every class at its default, colouring on.
    THighlightScheme();
    std::array<THighlightStyle, kHighlightClasses> Styles;
    bool UseHighlight = true;
    bool operator==(const THighlightScheme&) const = default;
};

// A class above 10 gets the class-0 style.
THighlightStyle DefaultHighlightStyle(int wordClass);
// The style in the scheme, else in the program-wide one, else the default.
THighlightStyle GetHighlightStyle(int wordClass, const THighlightScheme* scheme);

// The program-wide scheme (nullptr before start-up and after shutdown).
THighlightScheme* ProgramHighlightScheme();
void SetProgramHighlightScheme(const THighlightScheme* scheme);  // a copy; nullptr drops it

// One INI entry: RGB{r,g,b},{r,g,b} Font{b,i,u} Defs{t,b}.
std::string FormatHighlightEntry(const THighlightStyle& style);
// nullopt when the text does not parse in full.
std::optional<THighlightStyle> ParseHighlightEntry(std::string_view text);

// Read and write section "Highlight" of the application's INI file.
bool LoadHighlightScheme(THighlightScheme* scheme);
bool SaveHighlightScheme(const THighlightScheme* scheme);
// Applies a scheme the settings page edited: it becomes the program-wide
// one, is stored, and every editor repaints.
void ApplyHighlightScheme(const THighlightScheme& edited);
