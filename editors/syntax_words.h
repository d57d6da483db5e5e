// The known words of script sources and their highlight classes: the
// syntax file (LVW.SNX) read into a sorted word list, the word classes the
// painters and link readers ask for, and the requisite and definition names
// added as class-10 words. Not the drawing (highlight_painter.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The eleven highlight classes.
enum : std::uint8_t {
    hcPlain = 0,
    hcKeyword = 1,
    hcFunction = 2,
    hcNumber = 3,
    hcComment = 4,
    hcLatin = 5,
    hcSymbol = 6,
    hcDigit = 7,
    hcField = 8,
    hcSqlKeyword = 9,
    hcMacro = 10,
};
inline constexpr int kHighlightClasses = 11;

// Lines of the syntax file are read up to this many characters, as the
// editors' lines are.
inline constexpr std::size_t kSyntaxLineLimit = 255;

// Words sorted byte-wise in code page 1251 (case-sensitive), no duplicates.
class TSyntaxWords {
public:
    // False when the word is there already (its first class stays).
    bool Add(std::string word, std::uint8_t wordClass);
    // The class of the word, 0 when it is not listed.
    std::uint8_t Find(std::string_view word) const;
    // Removes every word of the class.
    void DropClass(std::uint8_t wordClass);
    std::size_t Count() const { return Items.size(); }
    // Reads syntax-file text: section lines set the class, other non-empty
    // trimmed lines are words of it.
    void Load(std::string_view content);

private:
    std::vector<std::pair<std::string, std::uint8_t>> Items;
};

// The class of a section line "[NAME]" (the name trimmed, case ignored),
// 0 for an unknown name or a line of another shape.
std::uint8_t SyntaxSectionKind(std::string_view line);

// The program-wide word list: absent until LoadSyntaxWords read the file.
TSyntaxWords* ProgramSyntaxWords();
// Reads the file into a new program-wide list; false (no list) when it
// cannot be opened.
bool LoadSyntaxWords(const std::string& fileName);
void FreeSyntaxWords();

std::uint8_t LookupSyntaxWord(std::string_view word);
// Digits with at most one point.
bool IsNumberWord(std::string_view word);
// 3 for a number word, else the listed class.
std::uint8_t WordClass(std::string_view word);

// The names of the definitions, then of the requisites, as class-10 words.
void AddMacroWords();
// Every class-10 word goes, the syntax file's MACRO section included.
void DropMacroWords();
// After requisites or definitions changed: the names again, then every
// editor repaints (notification 50666).
void RefreshMacroWords();
