// Link commands: the grammar of their texts, the script call of
// "function", the items of "edit", the "lv:" prefix and the report of a
// text that is no command.
#include <gtest/gtest.h>

#include <random>

#include "app/link_command.h"
#include "app/link_grammar.h"
#include "core/message_box.h"
#include "menu_test_support.h"

using namespace menu_test;

namespace {

// In rows with ok false the last three fields are not compared and are mere fillers.
struct ParseCase {
  const char* text;
  bool ok;
  TLinkWord word;
  const char* argument;
  size_t items;
};

TEST(LinkGrammar, WordsAndArgumentsAsTheyAreRead) {
  const ParseCase cases[] = {
      {"blanklist(x)", true, TLinkWord::BlankList, "x", 1},  // not "blank" with "list(x)"
      {"blank(Счёт.blw)", true, TLinkWord::Blank, "Счёт.blw", 1},
      {"blankx(y)", false, TLinkWord::Menu, "", 0},          // "blank" decides, and "x(y)" is no argument
      {"Menu(File:Exit)", false, TLinkWord::Menu, "", 0},    // words are lower case
      {"menu()", true, TLinkWord::Menu, "", 0},
      {"menu( Файл:Выход )", true, TLinkWord::Menu, "Файл:Выход", 1},
      {"menu(a)b", false, TLinkWord::Menu, "", 0},
      {"menu(", false, TLinkWord::Menu, "", 0},
      {"menu", false, TLinkWord::Menu, "", 0},
      {" menu(a)", false, TLinkWord::Menu, "", 0},
      {"", false, TLinkWord::Menu, "", 0},
      {"print(a)", false, TLinkWord::Menu, "", 0},
      {"account(chart)", false, TLinkWord::Account, "", 0},
      {"account(a, b, c)", false, TLinkWord::Account, "", 0},
      {"account( План счетов ,, 01 )", true, TLinkWord::Account, "План счетов ,, 01", 2},
      {"function(lib)", false, TLinkWord::Function, "", 0},
      {"function(lib, f)", true, TLinkWord::Function, "lib, f", 2},
      {"function(a,,b)", true, TLinkWord::Function, "a,,b", 2},
      {"function(lib, f(1);g)", false, TLinkWord::Function, "", 0},  // the routine must be a name
      {"operlist(OPS.TOP)", true, TLinkWord::OperList, "OPS.TOP", 1},
      {"chart(Продажи)", true, TLinkWord::Chart, "Продажи", 1},
      {"start(WRITE)", true, TLinkWord::Start, "WRITE", 1},
      {"archive(a)", true, TLinkWord::Archive, "a", 1},
      {"operation(OPS.TOP:Касса)", true, TLinkWord::Operation, "OPS.TOP:Касса", 1},
      {"help(*FORM.BLW)", true, TLinkWord::Help, "*FORM.BLW", 1},
      {"edit(notes.txt, 3)", true, TLinkWord::Edit, "notes.txt, 3", 2},
  };
  for (const ParseCase& c : cases) {
    // Made anew for each row, so nothing read from one text can pass for the result of the next.
    TLinkCommand command;
    const ShortStr text(A(c.text));
    ASSERT_EQ(ParseLinkCommand(text, command), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(command.Word, c.word) << c.text;
    EXPECT_EQ(command.Argument.Str(), A(c.argument)) << c.text;
    // Empty items are not counted: "План счетов ,, 01" keeps both commas in the argument but gives
    // two items.
    EXPECT_EQ(command.Items.size(), c.items) << c.text;
  }
}

TEST(LinkGrammar, FunctionItemsMakeACallWithTextArguments) {
  // With the 12 characters of ["lib.lvl"]. in front, the call would be 262 long. The row below
  // expects a refusal, not a shortened name.
  const std::string longName(250, 'r');
  // The first item is the library, which gets ".lvl" unless it has an extension, the second the
  // routine; the others become quoted arguments. A quote inside an argument is doubled, so a"),X("
  // stays one text and cannot end the literal early.
  struct Case {
    std::vector<const char*> items;
    const char* call;  // nil: refused
  } const cases[] = {
      {{"lib", "f"}, "[\"lib.lvl\"].f"},
      {{"BANK.LVL", "Проверить", "1", "два"}, "[\"BANK.LVL\"].Проверить(\"1\",\"два\")"},
      {{"lib", "p.Метод", "a\"),X(\""}, "[\"lib.lvl\"].p.Метод(\"a\"\"),X(\"\"\")"},  // quotes doubled
      {{"lib", "f", "line\rbreak"}, nullptr},
      {{"lib", "f x"}, nullptr},
      {{"lib", longName.c_str()}, nullptr},  // would be cut
  };
  for (const Case& c : cases) {
    std::vector<ShortStr> items;
    for (const char* item : c.items) items.emplace_back(A(item));
    ShortStr call;
    // Each row has at least two items, so items[1] can name the row in a failure.
    EXPECT_EQ(ScriptCallText(items, call), c.call != nullptr) << c.items[1];
    if (c.call) EXPECT_EQ(call.Str(), A(c.call));
  }
}

TEST(LinkGrammar, EditItemsGiveAPositionOnlyWhenAllAreUnderstood) {
  struct Case {
    const char* text;
    bool positioned;
    int codePage;
    int32_t column, line, flags;
  } const cases[] = {
      {"notes.txt", false, 0, 0, 0, 0},
      {"notes.txt, EOF, OEM, PASTE", true, 2, 0, 0, kLinkEditPositionGiven | kLinkEditToEnd | kLinkEditPaste},
      {"notes.txt, abc", false, 0, 0, 0, 0},
      {"notes.txt, 10, 5, XYZ", false, 0, 0, 0, 0},
      {"notes.txt, 10, 5", true, 0, 5, 10, kLinkEditPositionGiven},
      {"notes.txt, 7, ansi", true, 1, 0, 7, kLinkEditPositionGiven},
      {"notes.txt, eof, 3, oem, ansi", true, 1, 3, 0, kLinkEditPositionGiven | kLinkEditToEnd},
      {"notes.txt, 1, 2, OEM, ANSI, PASTE", false, 0, 0, 0, 0},  // more than four items after the file
  };
  for (const Case& c : cases) {
    TLinkEditRequest request = ParseEditItems(SplitLinkItems(ShortStr(c.text)));
    // The file is read even when the other items are refused; then the position stays all zero.
    EXPECT_EQ(request.File.Str(), "notes.txt") << c.text;
    EXPECT_EQ(request.Positioned, c.positioned) << c.text;
    EXPECT_EQ(request.CodePage, c.codePage) << c.text;
    // The position holds the column first, then the line, then the flags, the reverse of the order
    // in the text.
    EXPECT_EQ(request.Position.First, c.column) << c.text;
    EXPECT_EQ(request.Position.Second, c.line) << c.text;
    EXPECT_EQ(request.Position.Third, c.flags) << c.text;
  }
}

// Texts from other processes and pages: mutated commands are read inside
// their bounds and whatever is accepted is well formed.
TEST(LinkGrammar, MutatedTextsAreReadSafely) {
  const char* seeds[] = {"function(lib, f, a, b)", "edit(notes.txt, EOF, OEM, PASTE)", "account(x, y)",
                         "blanklist(x)", "lv:help(*FORM.BLW)"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(55);
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[round % 5];
    // One to four changes, each a removal, an insertion or a replacement of one byte.
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      // An emptied text gives 0, which avoids a remainder by zero and is still a valid place to
      // insert.
      const size_t at = text.empty() ? 0 : random() % text.size();
      switch (random() % 3) {
        case 0: if (!text.empty()) text.erase(at, 1); break;
        case 1: text.insert(at, 1, char(random() % 256)); break;
        default: if (!text.empty()) text[at] = char(random() % 256); break;
      }
    }
    ShortStr address(text), rest;
    // A text whose prefix was damaged goes to the parser whole, where it must be refused or read
    // like any other.
    const ShortStr command = StripLinkPrefix(address, rest) ? rest : address;
    TLinkCommand parsed;
    if (!ParseLinkCommand(command, parsed)) continue;
    ASSERT_EQ(command.View().back(), ')') << text;
    if (parsed.Word == TLinkWord::Account) ASSERT_EQ(parsed.Items.size(), 2u) << text;
    if (parsed.Word == TLinkWord::Function) {
      ShortStr call;
      // The parser has to refuse whatever cannot be made into a call, so an accepted function
      // always gives one.
      ASSERT_TRUE(ScriptCallText(parsed.Items, call)) << text;
      ASSERT_EQ(call[0], '[') << text;
    }
    // The result is not checked; reading arbitrary items to the end is the test.
    if (parsed.Word == TLinkWord::Edit) ParseEditItems(parsed.Items);
  }
}

TEST(LinkCommands, OnlyPrefixedAddressesRunAndAFailureShowsTheText) {
  MessageBoxFunction saved = BoxFunction;
  BoxFunction = &RecordBox;
  Boxes.clear();
  EXPECT_FALSE(RunPrefixedLinkCommand(ShortStr("file://C:/docs/guide/lv8/index.html")));
  // The prefix, like the words, counts in lower case only.
  EXPECT_FALSE(RunPrefixedLinkCommand(ShortStr("LV:menu(x)")));
  EXPECT_TRUE(Boxes.empty());
  // True means that the address was a link command, not that it succeeded: "Menu" is no word, so
  // the box shows the text without its prefix.
  EXPECT_TRUE(RunPrefixedLinkCommand(ShortStr("lv:Menu(File:Exit)")));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Menu(File:Exit)");
  // The window of another process hears 0 and sees no box.
  Boxes.clear();
  // Account needs two items, so this is refused. Unlike the prefixed call above, the runner and
  // RunLinkCommand report failure by their answer alone.
  EXPECT_EQ(LinkCommandRunner(ShortStr("account(one)")), 0);
  EXPECT_FALSE(RunLinkCommand(ShortStr("chart")));
  EXPECT_TRUE(Boxes.empty());
  BoxFunction = saved;
}

}  // namespace
