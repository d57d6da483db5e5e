// The guide page reader.
#include "outside/lvplug8/lvplug8_guide_page.h"

#include <cctype>

namespace {

// Compares without regard to ASCII case. The casts matter because bytes of UTF-8 text can be
// negative as char, which tolower does not accept.
bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct TEntity {
  std::string_view Name;
  std::string_view Text;
};
// The replacements are UTF-8 bytes, since the reader copies page text without converting it.
// "nbsp" becomes an ordinary space and so merges with spaces next to it. Names are matched with
// their case.
constexpr TEntity kEntities[] = {{"amp", "&"},       {"lt", "<"},         {"gt", ">"},        {"quot", "\""},
                                 {"nbsp", " "},      {"laquo", "\xC2\xAB"}, {"raquo", "\xC2\xBB"},
                                 {"mdash", "\xE2\x80\x94"}, {"ndash", "\xE2\x80\x93"}, {"apos", "'"}};

// Reads the page in one pass. Characters gather in text_, and tags that end a run of text call
// Flush, which turns it into a block of the kind set by the current flags. The reader only views
// the html, so the caller's buffer must outlive it.
class TPageReader {
 public:
  TPageReader(std::string_view html, TGuidePage& page) : html_(html), page_(page) {}

  void Read() {
    while (at_ < html_.size()) {
      const char ch = html_[at_];
      if (ch == '<')
        ReadTag();
      else if (ch == '&')
        ReadEntity();
      else {
        AddChar(ch);
        ++at_;
      }
    }
    // Text after the last tag has no tag to end it.
    Flush();
  }

 private:
  void AddText(std::string_view text) {
    for (char ch : text) AddChar(ch);
  }

  // Every text character comes through here. White space collapses and leading spaces are dropped,
  // so "a", a line break, two spaces and "b" give "a b". Title text goes straight to the page and
  // bypasses text_. Past the size limit further characters are dropped.
  void AddChar(char ch) {
    if (skipping_) return;
    std::string& target = inTitle_ ? page_.Title : text_;
    if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
    if (ch == ' ' && (target.empty() || target.back() == ' ')) return;
    if (target.size() < kGuideBlockMaxBytes) target += ch;
  }

  void ReadEntity() {
    const size_t end = html_.find(';', at_);
    // The distance limit keeps a stray ampersand from pairing with a distant semicolon. For
    // "&amp;" the distance is 4 and the name is the 3 characters between.
    if (end != std::string_view::npos && end - at_ <= 8) {
      const std::string_view name = html_.substr(at_ + 1, end - at_ - 1);
      for (const TEntity& entity : kEntities)
        if (name == entity.Name) {
          AddText(entity.Text);
          at_ = end + 1;
          return;
        }
    }
    // An unknown or unfinished entity stays as written: the ampersand is added and the rest is
    // read as ordinary text.
    AddChar('&');
    ++at_;
  }

  // The tag's name and, for links, its href.
  void ReadTag() {
    // Tested before the search for '>', because a comment may contain that character. An unclosed
    // comment swallows the rest of the page.
    if (html_.substr(at_ + 1, 3) == "!--") {
      const size_t close = html_.find("-->", at_ + 4);
      at_ = close == std::string_view::npos ? html_.size() : close + 3;
      return;
    }
    size_t end = html_.find('>', at_);
    if (end == std::string_view::npos) end = html_.size();
    std::string_view tag = html_.substr(at_ + 1, end - at_ - 1);
    at_ = end < html_.size() ? end + 1 : end;
    const bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    // The name ends at the first character that is not a letter or digit, so "br/" is read as
    // "br", and a tag starting with '!' gets an empty name that matches nothing below.
    size_t nameEnd = 0;
    while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
    const std::string_view name = tag.substr(0, nameEnd);
    if (IEquals(name, "title")) {
      if (!closing) Flush();
      inTitle_ = !closing;
    } else if (IEquals(name, "script") || IEquals(name, "style")) {
      // Only characters are dropped while skipping; tags are still read, or the closing one would
      // not be noticed.
      skipping_ = !closing;
    } else if (IEquals(name, "a")) {
      // Flushes before the link state changes, so that pending text gets the kind it was gathered
      // under. "See", a link "this" and then "now" become a text, a link and a text block.
      Flush();
      if (closing) {
        linkOpen_ = false;
      } else {
        linkOpen_ = true;
        linkAddress_ = AttributeValue(tag.substr(nameEnd), "href");
      }
    } else if (IEquals(name, "h1") || IEquals(name, "h2") || IEquals(name, "h3")) {
      Flush();
      heading_ = !closing;
    } else if (IEquals(name, "p") || IEquals(name, "li") || IEquals(name, "br") || IEquals(name, "div") ||
               IEquals(name, "ul") || IEquals(name, "body") || IEquals(name, "tr")) {
      // Tags not named in this chain, such as "b", do not flush, so the text around them stays in
      // one block.
      Flush();
    }
  }

  // Walks the attributes from left to right and returns the first one with the wanted name, or an
  // empty string. Values of other attributes are stepped over whole, so a name inside a quoted
  // value is not mistaken for an attribute.
  static std::string AttributeValue(std::string_view attributes, std::string_view wanted) {
    size_t at = 0;
    while (at < attributes.size()) {
      while (at < attributes.size() && !std::isalpha(static_cast<unsigned char>(attributes[at]))) ++at;
      size_t nameEnd = at;
      while (nameEnd < attributes.size() && (std::isalnum(static_cast<unsigned char>(attributes[nameEnd])) ||
                                             attributes[nameEnd] == '-'))
        ++nameEnd;
      const std::string_view name = attributes.substr(at, nameEnd - at);
      at = nameEnd;
      while (at < attributes.size() && attributes[at] == ' ') ++at;
      // An attribute without a value; the position is already past its name, so the loop moves on.
      if (at >= attributes.size() || attributes[at] != '=') continue;
      ++at;
      while (at < attributes.size() && attributes[at] == ' ') ++at;
      std::string_view value;
      if (at < attributes.size() && (attributes[at] == '"' || attributes[at] == '\'')) {
        const char quote = attributes[at++];
        const size_t close = attributes.find(quote, at);
        // Without a closing quote the value runs to the end of the tag.
        const size_t stop = close == std::string_view::npos ? attributes.size() : close;
        value = attributes.substr(at, stop - at);
        at = stop < attributes.size() ? stop + 1 : stop;
      } else {
        const size_t stop = attributes.find_first_of(" /", at);
        value = attributes.substr(at, (stop == std::string_view::npos ? attributes.size() : stop) - at);
        at += value.size();
      }
      if (IEquals(name, wanted)) return std::string(value.substr(0, kGuideBlockMaxBytes));
    }
    return std::string();
  }

  void Flush() {
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
    if (!text_.empty() && page_.Blocks.size() < kGuidePageMaxBlocks) {
      TGuideBlock block;
      // An open link outranks a heading, so a link inside a heading stays clickable.
      block.BlockKind = linkOpen_ ? TGuideBlock::Link : heading_ ? TGuideBlock::Heading : TGuideBlock::Text;
      block.Content = text_;
      if (linkOpen_) block.Address = linkAddress_;
      page_.Blocks.push_back(std::move(block));
    }
    text_.clear();
  }

  std::string_view html_;
  TGuidePage& page_;
  size_t at_ = 0;
  std::string text_;
  std::string linkAddress_;
  bool inTitle_ = false, skipping_ = false, linkOpen_ = false, heading_ = false;
};

}  // namespace

bool ParseGuidePage(std::string_view html, TGuidePage& page) {
  // Emptied first, so the caller gets no leftovers of an earlier page even when the size check
  // fails.
  page = TGuidePage();
  if (html.size() > kGuidePageMaxBytes) return false;
  TPageReader(html, page).Read();
  while (!page.Title.empty() && page.Title.back() == ' ') page.Title.pop_back();
  return true;
}

// Makes a link's address usable from the given page. On "C:\g\a.html" the address "b.html#top"
// loses its fragment and becomes "C:\g\b.html". An address with a scheme or a drive letter comes
// back unchanged, and an empty or "#" address gives an empty string.
std::string ResolveGuideAddress(const std::string& pagePath, const std::string& address) {
  if (address.empty() || address.front() == '#') return std::string();
  const size_t colon = address.find(':');
  // A scheme: letters before the colon, more than one (a drive letter is a path).
  if (colon != std::string::npos && colon > 1 && address.find_first_of("/\\") > colon) return address;
  if (colon == 1) return address;
  std::string relative = address.substr(0, address.find('#'));
  for (char& ch : relative)
    if (ch == '/') ch = '\\';
  const size_t slash = pagePath.find_last_of("\\/");
  // Keeps the trailing separator; a page path without one gives an empty folder, and the address
  // stays relative.
  std::string folder = slash == std::string::npos ? std::string() : pagePath.substr(0, slash + 1);
  return folder + relative;
}
