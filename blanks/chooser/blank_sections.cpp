// Section words and the rows of a chooser level.
#include "blanks/chooser/blank_sections.h"

#include <algorithm>
#include <set>

namespace {

// Takes apart section paths such as "A:B:C" and builds the rows for one level of the chooser. The
// helpers all work on the word offsets found by Words, so they agree on what counts as a word.
// FillBlankList uses them to decide for each cached blank whether it shows as itself, as part of a
// folder or not at all, then sorts the rows by their text.
constexpr char kSeparator = ':';

// Word boundaries as [start, end) pairs; empty words between separators
// are skipped as the word scanner skips them.
std::vector<std::pair<std::size_t, std::size_t>> Words(const std::string& text)
{
    std::vector<std::pair<std::size_t, std::size_t>> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == kSeparator)
            ++i;
        // Trailing separators end the scan here; otherwise an empty word would be added.
        if (i >= text.size())
            break;
        const std::size_t start = i;
        while (i < text.size() && text[i] != kSeparator)
            ++i;
        words.emplace_back(start, i);
    }
    return words;
}

}  // namespace

int SectionLevelCount(const std::string& section) { return static_cast<int>(Words(section).size()); }

// n counts from 0; out of range gives an empty string.
std::string SectionComponent(const std::string& section, int n)
{
    const auto words = Words(section);
    if (n < 0 || n >= static_cast<int>(words.size()))
        return {};
    const auto [start, end] = words[static_cast<std::size_t>(n)];
    return section.substr(start, end - start);
}

// Here n is a number of words, from 1: "A:B:C" with 2 gives "A:B". The text is cut, not rebuilt,
// so doubled separators inside it stay.
std::string SectionPrefix(const std::string& section, int n)
{
    const auto words = Words(section);
    if (n < 1 || n > static_cast<int>(words.size()))
        return {};
    return section.substr(0, words[static_cast<std::size_t>(n - 1)].second);
}

bool SectionMatches(const std::string* path, const std::string& section)
{
    if (path == nullptr)
        return true;
    if (section.size() < path->size() || section.compare(0, path->size(), *path) != 0)
        return false;
    // The match must end at a word boundary: path "A:B" takes "A:B" and "A:B:C" but not "A:BC".
    return section.size() == path->size() || section[path->size()] == kSeparator;
}

// "A:B:C" with level 1 and "X" gives "A:X:C"; a level out of range returns the section unchanged.
std::string ReplaceSectionWord(const std::string& section, int level, const std::string& word)
{
    const auto words = Words(section);
    if (level < 0 || level >= static_cast<int>(words.size()))
        return section;
    const auto [start, end] = words[static_cast<std::size_t>(level)];
    return section.substr(0, start) + word + section.substr(end);
}

const std::string& RowText(const TBlankRow& row)
{
    if (const auto* folder = std::get_if<TBlankSectionItem>(&row))
        return folder->DisplayName;
    return std::get<std::unique_ptr<TBlankListItem>>(row)->Title;
}

bool IsFolder(const TBlankRow& row) { return std::holds_alternative<TBlankSectionItem>(row); }

std::vector<TBlankRow> FillBlankList(const std::string* path, const TBlankList& cache, bool tree)
{
    std::vector<TBlankRow> rows;
    std::set<std::string> sectionsSeen, pathsListed;
    // The level is the number of words in the path, and so also the index of the next word, which
    // names a folder below it.
    const int level = path ? SectionLevelCount(*path) : 0;
    auto addFolder = [&](const std::string& section) {
        if (!sectionsSeen.insert(section).second)
            return;
        TBlankSectionItem folder{SectionComponent(section, level), SectionPrefix(section, level + 1)};
        // Different sections can share a folder: at the top, "A:B" and "A:C" both lead to "A",
        // which is listed once.
        if (pathsListed.insert(folder.SectionPath).second)
            rows.emplace_back(std::move(folder));
    };
    for (const auto& blank : cache) {
        const std::string section = BlankPartText(blank->Header);
        // Without the tree there are just two levels: first words at the top, then all blanks
        // under the chosen one, however deep.
        if (!tree) {
            if (path != nullptr) {
                if (SectionMatches(path, section))
                    rows.emplace_back(blank->Copy());
            } else {
                addFolder(section);
            }
            continue;
        }
        if (!SectionMatches(path, section))
            continue;
        const int words = SectionLevelCount(section);
        // A blank sits exactly at this level or deeper, where it shows only as its next folder.
        // With no path, a section without words has count 0, so its blank is listed at the top.
        if (words == level)
            rows.emplace_back(blank->Copy());
        else if (words > level)
            addFolder(section);
    }
    // Order is by bytes, folders and blanks mixed; on equal text the folder comes first, and equal
    // blanks keep their cache order.
    std::stable_sort(rows.begin(), rows.end(), [](const TBlankRow& a, const TBlankRow& b) {
        const std::string& x = RowText(a);
        const std::string& y = RowText(b);
        if (x != y)
            return x < y;
        return IsFolder(a) && !IsFolder(b);
    });
    return rows;
}
