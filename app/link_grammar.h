// The grammar of link commands, kept apart from what they do: a lower-case
// word at the first character, then "(" argument ")" closing the text.
// Items split at commas (a run of commas separates once) and are trimmed;
// there is no quoting. Texts come from other processes and guide pages, so
// every text is taken as hostile: the parser only reads inside the text.
#pragma once

#include <cstdint>
#include <vector>

#include "core/short_str.h"
#include "ui/dialog_utils.h"

// The words in the order they are tried: the first the text begins with
// decides.
enum class TLinkWord : uint8_t {
  Menu,
  BlankList,
  OperList,
  Account,
  Chart,
  Function,
  Start,
  Blank,
  Archive,
  Operation,
  Help,
  Edit,
};

struct TLinkCommand {
  TLinkWord Word = TLinkWord::Menu;
  ShortStr Argument;            // trimmed
  std::vector<ShortStr> Items;  // the argument split at commas
};

// False when no word matches, the rest is not "(...)", "account" has not
// exactly two items, or "function" has fewer than two or an item that
// cannot stand in a script call (see ScriptCallText).
bool ParseLinkCommand(const ShortStr& text, TLinkCommand& out);

// The rest of an address that begins with "lv:" (exact case); false
// for any other address.
bool StripLinkPrefix(const ShortStr& address, ShortStr& rest);

std::vector<ShortStr> SplitLinkItems(const ShortStr& argument);

// ["library.lvl"].routine("item3","item4") for items library, routine and
// arguments, every argument passed as a text; quotes inside are doubled.
// False when the routine is not a plain (dotted) name or an item holds a
// control character: such a text could add statements of its own.
bool ScriptCallText(const std::vector<ShortStr>& items, ShortStr& out);

// What "edit" asks: the file, opened plainly or at a position.
struct TLinkEditRequest {
  ShortStr File;
  bool Positioned = false;
  int CodePage = 0;        // 0 the default, 1 ANSI, 2 OEM
  TTextPosition Position;  // column, line, flags
};
inline constexpr int32_t kLinkEditToEnd = 1;
inline constexpr int32_t kLinkEditPaste = 2;
inline constexpr int32_t kLinkEditPositionGiven = 4;
TLinkEditRequest ParseEditItems(const std::vector<ShortStr>& items);
