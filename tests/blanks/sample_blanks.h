// Sample blank files written byte by byte from the documented layout, in any
// format version, for the round-trip, guard and fuzz tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blank_test_support.h"

struct SampleElement {
    int Kind = 1, X = 0, Y = 0, Width = 10, Height = 1;
    int Style = 0, IsInput = 0, EditorStop = 0, DataVersion = 0, Flags = 0, AutoExtend = 1, AutoMove = 1;
    std::string OwnData;
    // Tampering: compute the guard from another x than the one stored.
    std::optional<int> GuardX;
    // Tampering: announce the guard with another marker than its own.
    std::optional<int> Marker;
};

struct SampleEvent {
    std::string Name, Library, Function;
    int Options = 0;
};

struct SampleBlank {
    int Major = 1, Minor = 34;
    int Index = 127;
    bool Zarevik = false;
    std::string FormatLine;   // empty: the current line of the edition
    int Block = 0;
    std::optional<int> SealTitleLength;
    std::string Title = "Title", Part = "Part", Archive = "ARC.BAR", Ident1 = "NUM";
    std::array<std::uint8_t, 16> Options{};   // the index goes into bytes 14-15
    std::string Font = std::string(50, '\0');
    std::string PageSetup;      // 14 bytes behind the size (or the old 10)
    std::string Idents[4];
    int IdentFlags = 3, Reserved = 0;
    std::string Setup, Help;
    int HelpTopic = 0;
    std::vector<std::string> Lines{" "};
    std::vector<SampleElement> Elements;
    std::vector<std::string> Formulae{" "};
    std::vector<SampleEvent> Events;
    std::uint32_t Tail[5] = {0, 0, 0, 0, 0};
};

std::string BuildBlank(const SampleBlank& blank);
// The record of one element with the guard of the blank it is in.
std::string BuildElement(const SampleBlank& blank, const SampleElement& element);

// Own data of a field (data_version 4).
std::string FieldData(const std::string& source, int fieldKind, int inputType, int colours, int decPlaces,
                      const std::string& comment, const std::string& library, const std::string& function,
                      int options, const std::string& font, int flags, int orientation, const std::string& ident,
                      std::uint32_t textColor, std::uint32_t backColor);
// Own data of an image.
std::string ImageData(const std::string& file, int framed, int centre, int printOnly, std::optional<int> stretch);

// Own data of a button (a name only with data_version, a font with it and
// flag bit 0, a picture with flag bit 1), of a check box and of a chart.
std::string ButtonData(const std::string& text, const std::string& eventName, const std::string& comment,
                       const std::string& name, const std::string& font, const std::string& picture, int dataVersion,
                       int flags);
std::string CheckboxData(const std::string& variable, const std::string& text, const std::string& eventName,
                         const std::string& comment, const std::string& font, int dataVersion, int flags);
std::string ChartData(const std::string& variable, const std::string& mainTitle, int gallery, std::uint32_t style,
                      std::uint64_t scaleBits);

// A rich blank of the current version with every element kind this build
// reads, events and a tail.
SampleBlank RichSample();
// The rich blank with a chart, two buttons (one of them an old record
// without a name) and two check boxes behind its elements.
SampleBlank StoredKindsSample();
