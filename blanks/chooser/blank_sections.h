// Blank sections: hierarchical texts whose levels are separated by ":",
// shown in the chooser as folders (a tree, or flat: one folder per first
// word holding every blank below it).
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "blanks/list/blank_list_cache.h"

int SectionLevelCount(const std::string& section);
// The n-th word (from 0); empty past the last.
std::string SectionComponent(const std::string& section, int n);
// The text up to the end of the n-th word (from 1); empty when the text has
// fewer words.
std::string SectionPrefix(const std::string& section, int n);
// True for no path, or when the section equals the path or continues it
// after ":".
bool SectionMatches(const std::string* path, const std::string& section);
// The section with the word at the level replaced (":" and the other words
// stay).
std::string ReplaceSectionWord(const std::string& section, int level, const std::string& word);

// A folder row: one level's word and the section up to that level.
struct TBlankSectionItem {
    std::string DisplayName;
    std::string SectionPath;
};
// A row of a chooser: a folder or a copy of a cached blank.
using TBlankRow = std::variant<TBlankSectionItem, std::unique_ptr<TBlankListItem>>;

const std::string& RowText(const TBlankRow& row);
bool IsFolder(const TBlankRow& row);

// The rows below the path (nil: the top level) from the cache, sorted by
// their texts (byte order) with folders before blanks of the same text.
std::vector<TBlankRow> FillBlankList(const std::string* path, const TBlankList& cache, bool tree);
