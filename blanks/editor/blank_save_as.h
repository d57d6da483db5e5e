// The Save As filter list of a blank: items by edition and block, the
// dialog's filter text and the name the blank is saved under.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Kind 0 all files, 1 blanks of the first edition, 2 of the ЗАРЕВИК one;
// block 0 none, 1 to 8 a numbered block of blanks.
struct TSaveAsFilter {
    std::uint8_t Kind = 0;
    std::uint8_t Block = 0;
    friend bool operator==(const TSaveAsFilter&, const TSaveAsFilter&) = default;
};

// A ЗАРЕВИК blank is offered its own edition only; a first-edition blank
// both editions (and all files when it has no block).
std::vector<TSaveAsFilter> SaveAsFilterItems(bool zarevik, int block);
// Description, nul, pattern, nul for each item.
std::string SaveAsFilterText(const std::vector<TSaveAsFilter>& items);
// 1-based position of the blank's own item; 1 when it is not offered.
int SaveAsPreselected(const std::vector<TSaveAsFilter>& items, bool zarevik, int block);
// The name with the extension BLW in place of any other.
std::string WithBlankExtension(const std::string& path);
