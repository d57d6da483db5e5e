// The guide's pages as the stand-in shows them: a small HTML subset read
// into a title and a column of blocks (headings, paragraphs, links). Pages
// are files anybody can edit: the reader takes any bytes, keeps within its
// limits and never reads outside the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TGuideBlock {
  enum Kind { Heading, Text, Link };
  Kind BlockKind = Text;
  std::string Content;  // UTF-8, blanks folded
  std::string Address;  // links only
};

struct TGuidePage {
  std::string Title;  // UTF-8
  std::vector<TGuideBlock> Blocks;
};

inline constexpr size_t kGuidePageMaxBytes = 1 << 20;
inline constexpr size_t kGuidePageMaxBlocks = 2000;
inline constexpr size_t kGuideBlockMaxBytes = 4096;

// False for a text over the size limit; anything else gives a page.
bool ParseGuidePage(std::string_view html, TGuidePage& page);

// Where a link of a page leads: an address with a scheme ("lv:", "file://",
// "cmd:") as it stands, a relative one joined to the page's folder as a
// file path; "#..." and empty addresses lead nowhere (empty answer).
std::string ResolveGuideAddress(const std::string& pagePath, const std::string& address);
