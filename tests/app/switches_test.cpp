// The command line's switch grammar as a table of cases: single questions,
// the switch block, blank verbs, window commands and the word lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_switches.h"

namespace {

using Args = std::vector<std::string>;

// Each test passes arguments to SetCommandArguments and then asks either the two question
// functions or the shared CommandSwitches record.
class SwitchGrammar : public ::testing::Test {
 protected:
  // The arguments are program-wide state, so the empty list keeps one test's switches from being
  // seen by whatever runs next.
  void TearDown() override { SetCommandArguments({}); }
};

}  // namespace

TEST_F(SwitchGrammar, SingleQuestionsScanLaterArgumentsFirst) {
  struct Case {
    Args args;
    const char* name;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {{"/cfg:a.cfg/nobackup"}, "NOBACKUP", true, ""},
      {{"  /q"}, "Q", true, ""},
      {{"q"}, "Q", false, ""},                           // not a switch argument
      {{"/db:one", "/db:two"}, "DB:", true, "TWO"},      // the later argument wins
      {{"/db:one/db:two"}, "DB:", true, "ONE"},          // in one argument the first word
      {{"/x//cfg:Mixed"}, "CFG:", true, "MIXED"},        // empty words are skipped
      {{"/nobackupx"}, "NOBACKUP", false, ""},           // whole word for flags
  };
  for (const Case& c : cases) {
    SetCommandArguments(c.args);
    ShortStr value;
    // A trailing colon in the name marks a switch with a value and picks the value question; names
    // without it are flags, and their value column is not compared.
    if (std::string(c.name).back() == ':') {
      EXPECT_EQ(GetSwitchValueUpper(ShortStr(c.name), value), c.found) << c.args[0];
      EXPECT_EQ(value, c.value) << c.args[0];
    } else {
      EXPECT_EQ(HasSwitch(ShortStr(c.name)), c.found) << c.args[0];
    }
  }
  // Unlike the upper-cased answers above ("two" gives "TWO"), the login and the password must keep
  // their case.
  SetCommandArguments({"/login:Ivanov/pswd:SeCret"});
  EXPECT_EQ(CommandSwitches.LoginValue, "Ivanov");
  EXPECT_EQ(CommandSwitches.PasswordValue, "SeCret");
  EXPECT_TRUE(CommandSwitches.PasswordGiven);
}

TEST_F(SwitchGrammar, BlankVerbsParseFilesAndParts) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t verb;
    const char* file;
    const char* part;
  };
  // For open and edit a colon belongs to the file name, while import and the dumps split file and
  // part there. Brackets protect colons inside either half: "(C:\x.blw):(p:q)" gives the file
  // "C:\x.blw" and the part "p:q". An unclosed bracket still counts as a verb, but leaves both
  // names empty.
  const Case cases[] = {
      {"open=C:\\B\\Form.blw", true, kVerbOpen, "C:\\B\\Form.blw", ""},
      {"EDIT=a:b", true, kVerbEdit, "a:b", ""},
      {"import=data.xml:Part1", true, kVerbImport, "data.xml", "Part1"},
      {"DumpAll=(C:\\x.blw):(p:q)", true, kVerbDumpAll, "C:\\x.blw", "p:q"},
      {"dumptext=(C:\\x.blw", true, kVerbDumpText, "", ""},  // no closing bracket
      {"dumptext=f.blw", true, kVerbDumpText, "f.blw", ""},
      {"print=f.blw", false, 0, "", ""},
      {"open", false, 0, "", ""},
  };
  for (const Case& c : cases) {
    TBlankVerb entry;
    EXPECT_EQ(ParseBlankVerb(ShortStr(c.text), entry), c.ok) << c.text;
    // After a refusal the entry's contents are not promised, so just the return value is compared.
    if (!c.ok) continue;
    EXPECT_EQ(entry.Verb, c.verb) << c.text;
    EXPECT_EQ(entry.File, c.file) << c.text;
    EXPECT_EQ(entry.Part, c.part) << c.text;
  }
}

TEST_F(SwitchGrammar, WindowCommandsAndTheTile) {
  struct Case {
    const char* value;
    uint16_t flags;
    TTileRecord tile;
  };
  // A tile takes four numbers counted from 1. In "T(2,3,3,1)" the third number, the column,
  // exceeds the first, the column count of 2. Unknown letters such as "q" are passed over, and so
  // are blanks after the commas.
  const Case cases[] = {
      {"xm", kWindowMaximized | kWindowMinimized, {}},
      {"chvz", kWindowCascade | kWindowTileHorizontal | kWindowTileVertical | kWindowMaximizeChild, {}},
      {"T(2,3,2,1)", kWindowTileCell, {2, 3, 2, 1}},
      {"T(2,3,3,1)X", kWindowMaximized, {}},  // column beyond the count: tile dropped, X kept
      {"T(0,1,1,1)", 0, {}},
      {"T", 0, {}},
      {"T(1,1,1)", 0, {}},
      {"qT(1, 1, 1, 1)", kWindowTileCell, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    // A new record for each case shows that a refused tile leaves it at its defaults.
    TTileRecord tile;
    EXPECT_EQ(ParseWindowCommands(ShortStr(c.value), tile), c.flags) << c.value;
    EXPECT_EQ(tile, c.tile) << c.value;
  }
  SetCommandArguments({"/w:T(4,2,1,2)"});
  EXPECT_EQ(CommandSwitches.WindowFlags, kWindowTileCell);
  EXPECT_EQ(CommandSwitches.Tile, (TTileRecord{4, 2, 1, 2}));
}

TEST_F(SwitchGrammar, WordListsFillInOrderAndStop) {
  // Five well-formed words give four entries: the list is full after "4.blw" and "5.blw" is
  // dropped. Lists read the arguments from first to last, the reverse of the single questions.
  SetCommandArguments({"/blw:open=1.blw/blw:open=2.blw", "/BLW:EDIT=3.blw", "/blw:open=4.blw/blw:open=5.blw"});
  ASSERT_EQ(CommandSwitches.BlankVerbs.size(), 4u);
  EXPECT_EQ(CommandSwitches.BlankVerbs[0].File, "1.blw");
  EXPECT_EQ(CommandSwitches.BlankVerbs[2].Verb, kVerbEdit);
  EXPECT_EQ(CommandSwitches.BlankVerbs[3].File, "4.blw");

  // A malformed word ends its list; the entries before it stay.
  SetCommandArguments({"/blw:open=1.blw/blw:bad/blw:open=2.blw"});
  ASSERT_EQ(CommandSwitches.BlankVerbs.size(), 1u);

  // A "CFG:" word no longer ends the compile requests.
  SetCommandArguments({"/cfg:my.cfg/C=Forms\\*.blw", "/c=a.src"});
  EXPECT_EQ(CommandSwitches.CompileRequests, (std::vector<ShortStr>{ShortStr("Forms\\*.blw"), ShortStr("a.src")}));
  EXPECT_EQ(CommandSwitches.ConfigValue, "MY.CFG");
  // Another "C" word without "=" still ends the list.
  SetCommandArguments({"/c=a.src/cascade/c=b.src"});
  EXPECT_EQ(CommandSwitches.CompileRequests, std::vector<ShortStr>{ShortStr("a.src")});

  // In an export word the text before "=" picks the kind. "blanks" needs no source name,
  // "prog.lvx" is kept upper-cased as the source, and "prog.exe" adds no entry, while the targets
  // keep their case.
  SetCommandArguments({"/e:blanks=Out/e:prog.lvx=Libs.xml/e:prog.exe=x"});
  ASSERT_EQ(CommandSwitches.ExportRequests.size(), 2u);
  EXPECT_EQ(CommandSwitches.ExportRequests[0], (TExportRequest{kExportBlankList, ShortStr("Out"), ShortStr()}));
  EXPECT_EQ(CommandSwitches.ExportRequests[1],
            (TExportRequest{kExportLibraryList, ShortStr("Libs.xml"), ShortStr("PROG.LVX")}));

  SetCommandArguments({"/lv:menu(Journal)/q/nosavecfg/altaccel"});
  EXPECT_TRUE(CommandSwitches.LinkGiven);
  EXPECT_EQ(CommandSwitches.LinkCommand, "menu(Journal)");
  EXPECT_TRUE(CommandSwitches.Quit);
  EXPECT_TRUE(CommandSwitches.NoSaveConfig);
  EXPECT_TRUE(CommandSwitches.AltAccel);
  EXPECT_FALSE(CommandSwitches.NoBackup);
}
