// Words of zero-terminated texts.
#include "script/builtins/word_text.h"

#include "core/text_file_stream.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Start and length of word n; false when there is none.
bool FindWord(int n, std::string_view text, const CharSet& separators, std::size_t& start, std::size_t& length)
{
    int count = 0;
    std::size_t i = 0;
    // Each round skips separators, then spans one word. In ",ab,,cd" word 2 gives start 5 and
    // length 2.
    while (i < text.size()) {
        while (i < text.size() && separators.Contains(text[i]))
            ++i;
        // Separators at the end of the text must not count as one more word.
        if (i >= text.size())
            break;
        const std::size_t begin = i;
        while (i < text.size() && !separators.Contains(text[i]))
            ++i;
        // The count is 1 at the first test, so an n below 1 matches no word and the result is
        // false.
        if (++count == n) {
            start = begin;
            length = i - begin;
            return true;
        }
    }
    return false;
}

char* NewCStr(std::string_view text)
{
    // NewCStrOf gives nullptr for no bytes; an empty word is still a text.
    return text.empty() ? CStrAlloc(1) : NewCStrOf(std::string(text));
}

}  // namespace

int CountWordsInText(const char* text, const CharSet& separators)
{
    if (text == nullptr)
        return 0;
    int count = 0;
    bool inWord = false;
    for (const char* p = text; *p != 0; ++p) {
        const bool separator = separators.Contains(*p);
        // A word is counted at its first character only, which gives the highest n that FindWord
        // can find.
        if (!separator && !inWord)
            ++count;
        inWord = !separator;
    }
    return count;
}

char* WordOfText(int n, const char* text, const CharSet& separators)
{
    std::size_t start = 0, length = 0;
    // The null test comes first because passing text to FindWord builds a string_view, which needs
    // a real pointer.
    if (text == nullptr || !FindWord(n, text, separators, start, length))
        return nullptr;
    return NewCStr(std::string_view(text).substr(start, length));
}

char* ReplaceWordOfText(int n, const char* text, const CharSet& separators, const char* replacement)
{
    std::size_t start = 0, length = 0;
    if (text == nullptr || replacement == nullptr || !FindWord(n, text, separators, start, length))
        return nullptr;
    const std::string_view source(text);
    // Only the word itself is exchanged and the separators around it stay: "a b c" with n = 2 and
    // "xx" becomes "a xx c".
    std::string joined(source.substr(0, start));
    joined += replacement;
    joined += source.substr(start + length);
    return NewCStr(joined);
}

char* NewPCharFromString(const ShortStr& text) { return NewCStr(text.View()); }
