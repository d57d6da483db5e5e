// Link command grammar.
#include "app/link_grammar.h"

#include <string_view>

#include "core/number_text.h"
#include "core/path_names.h"
#include "core/text_ops.h"

namespace {

struct TWordEntry {
  std::string_view Text;
  TLinkWord Word;
};

// "help" and "edit" come last; "blanklist" before "blank" so that the
// longer word is found.
constexpr TWordEntry kWords[] = {
    {"menu", TLinkWord::Menu},         {"blanklist", TLinkWord::BlankList}, {"operlist", TLinkWord::OperList},
    {"account", TLinkWord::Account},   {"chart", TLinkWord::Chart},         {"function", TLinkWord::Function},
    {"start", TLinkWord::Start},       {"blank", TLinkWord::Blank},         {"archive", TLinkWord::Archive},
    {"operation", TLinkWord::Operation}, {"help", TLinkWord::Help},         {"edit", TLinkWord::Edit},
};

// Takes an unsigned char because bytes from 0x80 up, the national letters of the ANSI code page,
// are allowed; as signed values they would be negative and fail.
bool IsNameChar(unsigned char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' ||
         ch == '.' || ch >= 0x80;
}

bool HasControlChar(std::string_view text) {
  // Unsigned here too: a signed byte from 0x80 up would be below 0x20 and count as a control
  // character.
  for (unsigned char ch : text)
    if (ch < 0x20) return true;
  return false;
}

// A text literal of the script language: quotes doubled.
void AppendQuoted(std::string& out, std::string_view text) {
  // The text a"b comes out as "a""b", so a quote inside cannot end the literal.
  out += '"';
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

}  // namespace

std::vector<ShortStr> SplitLinkItems(const ShortStr& argument) {
  std::vector<ShortStr> items;
  std::string_view rest = argument.View();
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    // Emptiness is tested before trimming. "a,,b" gives two items, but "a, ,b" gives three, the
    // middle one empty.
    if (!item.empty()) items.push_back(TrimShort(ShortStr(item)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return items;
}

bool ScriptCallText(const std::vector<ShortStr>& items, ShortStr& out) {
  out = ShortStr();
  // The second test catches a routine made of blanks only, which the splitting keeps as an empty
  // item.
  if (items.size() < 2 || items[1].Empty()) return false;
  for (const ShortStr& item : items)
    if (HasControlChar(item.View())) return false;
  for (unsigned char ch : items[1].View())
    if (!IsNameChar(ch)) return false;
  ShortStr library;
  DefaultFileExt(items[0], "lvl", library);
  std::string call = "[";
  AppendQuoted(call, library.View());
  call += "].";
  call += items[1].View();
  // Without arguments the parentheses are left out as well, so the call ends at the routine's
  // name.
  if (items.size() > 2) {
    call += '(';
    for (size_t i = 2; i < items.size(); ++i) {
      if (i > 2) call += ',';
      AppendQuoted(call, items[i].View());
    }
    call += ')';
  }
  // A call cut at the length limit would run something else than asked.
  if (call.size() > size_t(ShortStr::MaxLength)) return false;
  out = ShortStr(call);
  return true;
}

bool ParseLinkCommand(const ShortStr& text, TLinkCommand& out) {
  std::string_view view = text.View();
  for (const TWordEntry& entry : kWords) {
    // The first word that fits decides, with no second try: "blanks(x)" matches "blank", leaves
    // "s(x)" and is refused.
    if (view.substr(0, entry.Text.size()) != entry.Text) continue;
    std::string_view rest = view.substr(entry.Text.size());
    // The length test comes first, so that front and back have something to read and a lone
    // bracket cannot serve as both. "menu()" passes with an empty argument.
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return false;
    out.Word = entry.Word;
    // Cuts off just the outer brackets; inner ones stay, so "menu(a(b))" has the argument "a(b)".
    out.Argument = TrimShort(ShortStr(rest.substr(1, rest.size() - 2)));
    out.Items = SplitLinkItems(out.Argument);
    if (entry.Word == TLinkWord::Account) return out.Items.size() == 2;
    if (entry.Word == TLinkWord::Function) {
      ShortStr call;
      return ScriptCallText(out.Items, call);
    }
    return true;
  }
  return false;
}

bool StripLinkPrefix(const ShortStr& address, ShortStr& rest) {
  // On a false answer rest is left untouched.
  if (address.View().substr(0, 3) != "lv:") return false;
  rest = ShortStr(address.View().substr(3));
  return true;
}

namespace {

// "OEM", "ANSI" or "PASTE"; false for any other word.
bool TakeOptionWord(const ShortStr& item, TLinkEditRequest& request) {
  const ShortStr word = UpperShort(TrimShort(item));
  if (word == "OEM")
    request.CodePage = 2;
  else if (word == "ANSI")
    request.CodePage = 1;
  else if (word == "PASTE")
    request.Position.Third |= kLinkEditPaste;
  else
    return false;
  return true;
}

}  // namespace

// Falls back to opening the file plainly as soon as one item is not understood, which is why plain
// is kept beside request. "a.txt,12,5,OEM" gives Second 12, First 5, CodePage 2 and Third 4.
TLinkEditRequest ParseEditItems(const std::vector<ShortStr>& items) {
  TLinkEditRequest plain;
  if (!items.empty()) plain.File = items[0];
  if (items.size() < 2 || items.size() > 5) return plain;
  TLinkEditRequest request = plain;
  request.Positioned = true;
  request.Position.Third = kLinkEditPositionGiven;
  int32_t number = 0;
  if (UpperShort(items[1]) == "EOF")
    request.Position.Third |= kLinkEditToEnd;
  else if (TextIsInteger(items[1], number))
    request.Position.Second = number;
  else
    return plain;
  // The third item is either an option word or a number. "a.txt,EOF,PASTE" uses it as an option
  // and ends with Third 7, that is 4 + 1 + 2.
  if (items.size() > 2 && !TakeOptionWord(items[2], request)) {
    if (!TextIsInteger(items[2], number)) return plain;
    request.Position.First = number;
  }
  // The remaining items must be option words; of two code page words the later one wins.
  for (size_t i = 3; i < items.size(); ++i)
    if (!TakeOptionWord(items[i], request)) return plain;
  return request;
}
