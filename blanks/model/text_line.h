// TTextLine: one line of page text, one formulae line or one text of an
// element or of the header, in code page 1251. Its stored form is the one
// every blank block uses for lines:
//   int16 length n (signed; a reader refuses a negative n), n bytes, one nul
// so a stored line holds at most 32767 characters and an empty line is the
// three bytes 00 00 00.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/short_str.h"

class TBaseStream;

class TTextLine {
public:
    // The most characters the stored form can carry.
    static constexpr int MaxStoredLength = 32767;

    TTextLine() = default;
    explicit TTextLine(std::string_view text) { SetText(text); }

    const std::string& Text() const noexcept { return text_; }
    const char* CStr() const noexcept { return text_.c_str(); }
    int Length() const noexcept { return static_cast<int>(text_.size()); }
    bool Empty() const noexcept { return text_.empty(); }
    // Texts over 32767 characters are cut so that the line stays storable.
    void SetText(std::string_view text);

    // Stored form; answers whether the stream status is still 0.
    bool Store(TBaseStream& stream) const;
    // Replaces the text; false on a read failure or a negative length (the
    // text is then left empty).
    bool LoadInto(TBaseStream& stream);

    // The character at the smaller of position and length (the nul at the end).
    char CharAt(int position) const noexcept;
    // count characters from start; start is cut to the length, count to what
    // is left; empty for a negative start or count.
    std::string CopyRange(int start, int count) const;
    // With insert the text goes in before the character at position,
    // without it as many characters are overwritten (the line grows past its
    // end). Nothing for a negative position; the result is cut to the limit.
    void InsertText(int position, std::string_view text, bool insert);
    // InsertText with the first count characters of the text (nothing for a
    // negative count).
    void InsertPart(int position, int count, bool insert, std::string_view text);
    void DeleteText(int position, int count);
    // The line without trailing blanks; false when it has none.
    bool TrimmedCopy(TTextLine& out) const;
    void TrimEnd();
    // The next word boundary: forwards past the rest of the word and the
    // delimiters after it (the start of the next word), backwards past the
    // delimiters and the word before the position (the start of that
    // word). 0 for a position outside the line; the position itself at the
    // end (forwards) or the start (backwards).
    int FindWordEdge(int position, bool backwards, const CharSet& delimiters) const;

    friend bool operator==(const TTextLine& a, const TTextLine& b) noexcept { return a.text_ == b.text_; }

private:
    std::string text_;
};
