// The syntax file's word list and the word classes.
#include "editors/syntax_words.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "accounting/requisites.h"
#include "core/process_utils.h"
#include "core/text_ops.h"
#include "editors/editor_services.h"

namespace {

// Holds the one program-wide word list and answers which highlight class a word has.
// LoadSyntaxWords builds a list and installs it here, and AddMacroWords then adds the stored names
// to it. Lookups and macro updates test for a missing list, so they may be called before loading
// or after FreeSyntaxWords. Add and Find share one byte order, which their binary search depends
// on.
std::unique_ptr<TSyntaxWords> programWords;

// The cast matters: with a signed char, Cyrillic letters of code page 1251 would be negative and
// count as blanks. Control characters are blanks too, so the carriage return of a line end is
// trimmed away.
bool IsBlank(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

auto WordLess = [](const std::pair<std::string, std::uint8_t>& item, std::string_view word) {
    return std::string_view(item.first) < word;  // char_traits<char> compares bytes unsigned
};

}  // namespace

bool TSyntaxWords::Add(std::string word, std::uint8_t wordClass)
{
    // Gives the first item not less than the word, which is either the word itself or the place
    // where it must be inserted to keep the order.
    auto at = std::lower_bound(Items.begin(), Items.end(), std::string_view(word), WordLess);
    if (at != Items.end() && at->first == word)
        return false;
    Items.emplace(at, std::move(word), wordClass);
    return true;
}

std::uint8_t TSyntaxWords::Find(std::string_view word) const
{
    auto at = std::lower_bound(Items.begin(), Items.end(), word, WordLess);
    // The search may stop at the next greater word, so equality has to be tested as well.
    return at != Items.end() && at->first == word ? at->second : hcPlain;
}

void TSyntaxWords::DropClass(std::uint8_t wordClass)
{
    std::erase_if(Items, [wordClass](const auto& item) { return item.second == wordClass; });
}

std::uint8_t SyntaxSectionKind(std::string_view line)
{
    if (line.empty() || line.front() != '[')
        return hcPlain;
    const std::size_t close = line.find(']', 1);
    if (close == std::string_view::npos)
        return hcPlain;
    // Text after the closing bracket is ignored: "[ macro ] x" gives " macro ", then "MACRO" and
    // so hcMacro.
    std::string name(TrimBlanks(line.substr(1, close - 1)));
    for (char& ch : name)
        ch = UpCaseChar(ch);
    static constexpr std::pair<std::string_view, std::uint8_t> kSections[] = {
        {"FUNCTIONS", hcFunction}, {"KEYWORDS", hcKeyword}, {"FIELD", hcField},
        {"SLANG", hcSqlKeyword},   {"MACRO", hcMacro},
    };
    for (const auto& [section, kind] : kSections)
        if (name == section)
            return kind;
    return hcPlain;
}

void TSyntaxWords::Load(std::string_view content)
{
    std::uint8_t current = hcPlain;
    while (!content.empty()) {
        std::size_t end = content.find('\n');
        // Without a newline end is npos and substr takes the whole rest, so the last line needs no
        // line end.
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        line = TrimBlanks(line.substr(0, kSyntaxLineLimit));
        // A bracket anywhere in the line makes it a section line, so such a line is never added as
        // a word.
        if (line.find('[') != std::string_view::npos)
            current = SyntaxSectionKind(line);
        else if (!line.empty())
            Add(std::string(line), current);
    }
}

TSyntaxWords* ProgramSyntaxWords() { return programWords.get(); }

bool LoadSyntaxWords(const std::string& fileName)
{
    // The old list goes before the file is tried; after a failed open there is none and lookups
    // give hcPlain.
    programWords.reset();
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    // Line by line, keeping only what a line may hold, so that a file of
    // one endless line costs no more memory than a short one.
    auto words = std::make_unique<TSyntaxWords>();
    std::string text, line;
    bool cut = false;
    char chunk[16384];
    // The last read usually comes up short and fails, yet its bytes still count: 20000 bytes
    // arrive as 16384 and then 3616, which gcount lets through.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        for (std::streamsize i = 0; i < file.gcount(); ++i) {
            if (chunk[i] == '\n') {
                text += line;
                text += '\n';
                line.clear();
                cut = false;
            } else if (!cut && line.size() < kSyntaxLineLimit) {
                line += chunk[i];
            } else {
                // Once a line holds 255 characters the rest is dropped until the next newline
                // resets the flag.
                cut = true;
            }
        }
        if (text.size() > 65536) {
            const std::size_t last = text.rfind('\n');
            words->Load(std::string_view(text).substr(0, last + 1));
            text.erase(0, last + 1);
        }
    }
    // A last line without a newline is still waiting in line.
    text += line;
    words->Load(text);
    // Installed only after reading has ended, so ProgramSyntaxWords never shows a half-filled
    // list.
    programWords = std::move(words);
    return true;
}

void FreeSyntaxWords() { programWords.reset(); }

std::uint8_t LookupSyntaxWord(std::string_view word)
{
    return programWords ? programWords->Find(word) : hcPlain;
}

// "12" and "12.5" pass; "1.2.3" fails at its second point, and a sign or a letter fails at once.
bool IsNumberWord(std::string_view word)
{
    if (word.empty())
        return false;
    int points = 0;
    for (char ch : word)
        if (ch == '.') {
            if (++points > 1)
                return false;
        } else if (ch < '0' || ch > '9') {
            return false;
        }
    return true;
}

// The number test comes first, so digits listed as a word in the syntax file are still hcNumber.
std::uint8_t WordClass(std::string_view word) { return IsNumberWord(word) ? hcNumber : LookupSyntaxWord(word); }

void AddMacroWords()
{
    if (!programWords)
        return;
    for (int store : {kStoreDefinitions, kStoreRequisites}) {
        std::vector<std::string> names;
        ListStoredTexts(store, 0, names);
        // Add refuses a word that is already listed, so a name that the syntax file has as a
        // keyword stays a keyword.
        for (std::string& name : names)
            programWords->Add(std::move(name), hcMacro);
    }
}

void DropMacroWords()
{
    if (programWords)
        programWords->DropClass(hcMacro);
}

void RefreshMacroWords()
{
    // Dropping first removes names that no longer exist, and the notification comes last, when the
    // new list is complete.
    DropMacroWords();
    AddMacroWords();
    PostAppCommand(kNotifySyntaxReloaded);
}
