// The settings record: what each sub-record shows of the live options,
// what storing it writes back, the notifications of a store, and the store
// side over hostile records.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "app/data_folders.h"
#include "app/recent_lists.h"
#include "app/settings_record.h"
#include "app/shell_options.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/std_fonts.h"
#include "db/database_services.h"
#include "db/engine/bde_session.h"
#include "db/tables/event_ids.h"
#include "editors/highlight_scheme.h"
#include "script/compiler/compiler_config.h"
#include "menu_test_support.h"
#include "settings_fixture.h"
#include "test_data_folder.h"
#include "ui/theme.h"

namespace {

// Checks the settings record in both directions: filled from the live options, and stored back
// into them after an edit, with the notifications a store posts. TransferSettingsRecord does both,
// filling when its last argument is true and storing when it is false. Most tests run a table of
// cases in the order reset, change, transfer, check. The live options are globals, so a case that
// skipped Reset would see what the one before it left.
class SettingsRecordTest : public SettingsFixture {
 protected:
  // The folders are copied before Reset runs, because Reset assigns them back from savedFolders.
  // In the other order the program's folders would be lost to default ones.
  void SetUp() override {
    SettingsFixture::SetUp();
    savedFolders = Folders;
    savedTheme = ThemeAppProperties();
    savedRecent[0] = RecentBlanksMax();
    savedRecent[1] = RecentTypicalOperationsMax();
    Reset();
  }
  // The live options as a fresh program has them.
  void Reset() {
    // The options return to their defaults but the folders to those found at set-up. The theme and
    // the limits of the recent lists are not reset between cases; only TearDown puts them back.
    ShellSettings = TShellSettings{};
    NetworkOptions = TNetworkOptions{};
    ResetCompilerConfig();
    Folders = savedFolders;
    compiler = 0;
    for (int i = 0; i < kStdFontCount; ++i) StdFontRecs[i] = DefaultStdFontRec(i);
    SetProgramHighlightScheme(nullptr);
    SetDateAsInWindows(false);
    // Cleared last, so that a notice caused by the lines above is not counted for the case.
    Notices.clear();
  }
  // The base class comes last, so the fixture's INI name, notice and box hooks are still in place
  // while these setters run.
  void TearDown() override {
    SetRecentBlanksMax(savedRecent[0]);
    SetRecentTypicalOperationsMax(savedRecent[1]);
    ThemeSetAppProperties(savedTheme);
    Folders = savedFolders;
    SetDateAsInWindows(false);
    SettingsFixture::TearDown();
  }
  // The compiler word travels beside the record as an argument of its own. A case that changes it
  // before this call sees the result in Editor.CompilerBits.
  TSettingsRecord Filled() {
    TSettingsRecord r{};
    TransferSettingsRecord(r, compiler, true);
    return r;
  }
  uint16_t compiler = 0;
  TFolderSettings savedFolders;
  DWORD savedTheme = 0;
  int savedRecent[2] = {};
};

// Live changes the live options and Check looks at the filled record. The compiler word is handed
// in because it belongs to the fixture, while the other options are globals.
struct TFillCase {
  const char* Name;
  std::function<void(uint16_t& compiler)> Live;
  std::function<void(const TSettingsRecord&)> Check;
};

TEST_F(SettingsRecordTest, FillShowsTheLiveOptions) {
  // These references outlive Reset, which assigns new values to the same ShellSettings object.
  auto& o = ShellSettings.ProgramOptions;
  auto& j = ShellSettings.JournalOptions;
  const TFillCase cases[] = {
      {"bit 0x20 shown inverted", [&](uint16_t&) { o.ShellFlags = 0x20; },
       [](const TSettingsRecord& r) { EXPECT_EQ(r.General.ShellBit20Clear, 0); }},
      {"bit 0x20 clear shows 1", [&](uint16_t&) { o.ShellFlags = 0x40; },
       [](const TSettingsRecord& r) {
         EXPECT_EQ(r.General.ShellBit20Clear, 1);
         EXPECT_EQ(r.General.BaseNameInCaption, 1);
       }},
      {"work stream and place", [&](uint16_t&) {
         // Only the two low bits hold the work stream: 0xF6 & 3 is 2. The upper bits are set to
         // show that they are left out.
         ShellSettings.StartOptions[3] = 0xF6;
         o.WorkPlace = 9;
       },
       [](const TSettingsRecord& r) {
         EXPECT_EQ(r.General.WorkStream, 2);
         EXPECT_EQ(r.General.WorkPlace, 9);
       }},
      {"editor bit map", [&](uint16_t& c) {
         // The page gathers bits from several words, so a few are set in each of them and a bit
         // taken from the wrong word shows up in the sums below.
         j.Flags = 0x0800;
         o.OptionFlags = 0x8000 | 0x4000 | kOptionOwnTextEditor;
         o.ShellFlags = 0x10;
         c = 0x02 | 0x10;
       },
       [](const TSettingsRecord& r) {
         EXPECT_EQ(r.Editor.Bits0, 0x01 | 0x10);
         EXPECT_EQ(r.Editor.Bits2, 0x02 | 0x08);
         // The compiler word 0x12 shows as 0x09: 0x02 appears as 0x01 and 0x10 as 0x08, one place
         // lower.
         EXPECT_EQ(r.Editor.CompilerBits, 0x01 | 0x08);
         // The record's word has the opposite sense of the option bit, so the bit set gives 0.
         EXPECT_EQ(r.Editor.OwnEditorOff, 0);
       }},
      {"journal bit map", [&](uint16_t&) {
         // One flags word feeds several fields. Its two low bits, here 2, are the Mode, and the
         // higher bits are spread over Bits0, Bits4 and Bits6.
         j.Flags = 0x8000 | 0x0008 | 0x2000 | 0x0100 | 2;
         o.ShellFlags = 0x80;
         j.DeepestLevel = 7;
       },
       [](const TSettingsRecord& r) {
         EXPECT_EQ(r.Journal.Bits0, 0x40 | 0x01 | 0x80);
         EXPECT_EQ(r.Journal.Mode, 2);
         EXPECT_EQ(r.Journal.Bits4, 0x02);
         EXPECT_EQ(r.Journal.Bits6, 0x02);
         EXPECT_EQ(r.Journal.Byte5, 7);
       }},
      {"interface byte rearranged", [&](uint16_t&) { o.InterfaceFlags = 0x10 | 0x04 | 0x01; },
       [](const TSettingsRecord& r) { EXPECT_EQ(r.Interface.InterfaceFlags, 0x04 | 0x08 | 0x01); }},
      {"period byte 3 of 0 shown as 5, second period 0 shows the reporting one",
       [&](uint16_t&) {
         // Zeros here mean not set. The record shows 5 for the lines and takes the second period
         // from the journal options.
         ShellSettings.PeriodOptions.PostingLines = 0;
         ShellSettings.PeriodOptions.SecondFirst = 0;
         ShellSettings.PeriodOptions.SecondAfter = 0;
       },
       [](const TSettingsRecord& r) {
         EXPECT_EQ(r.Periods.Byte3, 5);
         EXPECT_EQ(r.Periods.SecondFirst, ShellSettings.JournalOptions.PeriodFirst);
         EXPECT_EQ(r.Periods.SecondAfter, ShellSettings.JournalOptions.PeriodAfter);
       }},
      {"refresh time in seconds", [&](uint16_t&) {
         // The time is kept in milliseconds and shown in whole seconds, rounded down: 45999 gives
         // 45.
         NetworkOptions.RefreshTime = 45999;
         NetworkOptions.Force866CP = true;
       },
       [](const TSettingsRecord& r) {
         EXPECT_EQ(r.Network.RefreshSeconds, 45);
         EXPECT_EQ(r.Network.Bits, 0x02);
       }},
      {"dates as in Windows in the number flags", [&](uint16_t&) {
         // The date choice is kept outside the number flags and joins them as bit 0x40 in the
         // record: 0x08 | 0x40 is 0x48.
         SetDateAsInWindows(true);
         ShellSettings.NumberFormatOptions.Flags = 0x0008;
       },
       [](const TSettingsRecord& r) { EXPECT_EQ(r.NumberFormat.Flags, 0x48); }},
      {"folder bases", [&](uint16_t&) {
         o.OptionFlags = kOptionArchivesOnDatabase;
         o.CommonFolderFlags = kCommonLibraries | kCommonFilters;
         // A base of 2 needs a common folder. Without one the common flags would count for nothing
         // and the libraries and programs would show 0.
         Folders.CommonFolder = "C:\\COMMON";
         CompilerConfig.FolderFlags = ProgramFolderUnderCommon | SourceFolderUnderData;
       },
       [](const TSettingsRecord& r) {
         EXPECT_EQ(r.Folders.Entries[kFolderArchives].Base, 1);
         EXPECT_EQ(r.Folders.Entries[kFolderLibraries].Base, 2);
         EXPECT_EQ(r.Folders.Entries[kFolderDbf].Base, 0);
         EXPECT_EQ(r.Folders.Entries[kFolderPrograms].Base, 2);
         EXPECT_EQ(r.Folders.Entries[kFolderSources].Base, 1);
         EXPECT_EQ(FolderEntryText(r.Folders.Entries[kFolderPrograms]), "LVX");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    c.Live(compiler);
    c.Check(Filled());
  }
}

// Edit changes a record that was just filled, so whatever it leaves alone is stored back as shown.
// Check then reads the live options.
struct TStoreCase {
  const char* Name;
  std::function<void(TSettingsRecord&)> Edit;
  std::function<void()> Check;
};

TEST_F(SettingsRecordTest, StoreWritesTheOptionsBack) {
  auto& o = ShellSettings.ProgramOptions;
  // Two cases need their numbers traced. A journal Mode of 7 is cut to its two low bits, so 0x5000
  // becomes 0x5003. Record bit 0x01 of the compiler bits sets both 0x01 and 0x02 in the compiler
  // word, hence 0x03.
  const TStoreCase cases[] = {
      {"0 at +8 sets bit 0x20", [](TSettingsRecord& r) { r.General.ShellBit20Clear = 0; },
       [&] { EXPECT_TRUE(o.ShellFlags & 0x20); }},
      {"work stream keeps the other bits of byte 3", [](TSettingsRecord& r) { r.General.WorkStream = 1; },
       [&] { EXPECT_EQ(ShellSettings.StartOptions[3], (0x25 & 0xFC) | 1); }},
      {"extra calculation in the INI file", [](TSettingsRecord& r) { r.General.ExtraCalculation = 1; },
       [&] { EXPECT_TRUE(AppIniReadBool("Options", "ExtrCalc", false)); }},
      {"first compiler bit stored to both", [](TSettingsRecord& r) { r.Editor.CompilerBits = 0x01; },
       [&] { EXPECT_EQ(compiler & 0x1F, 0x03); }},
      {"own editor word inverted", [](TSettingsRecord& r) { r.Editor.OwnEditorOff = 0; },
       [&] { EXPECT_TRUE(o.OptionFlags & kOptionOwnTextEditor); }},
      {"journal mode keeps other flags", [](TSettingsRecord& r) { r.Journal.Mode = 7; },
       [&] { EXPECT_EQ(ShellSettings.JournalOptions.Flags, (0x5000 & ~3) | 3); }},
      {"interface byte rearranged back", [](TSettingsRecord& r) { r.Interface.InterfaceFlags = 0x04 | 0x10; },
       [&] { EXPECT_EQ(o.InterfaceFlags, 0x10 | 0x08); }},
      {"byte 3 of 0 becomes 5 once stored", [](TSettingsRecord& r) { r.Periods.Word0 = 4; },
       [&] { EXPECT_EQ(ShellSettings.PeriodOptions.PostingLines, 5); }},
      {"second period written back as shown", [](TSettingsRecord&) {},
       [&] { EXPECT_EQ(ShellSettings.PeriodOptions.SecondFirst, ShellSettings.JournalOptions.PeriodFirst); }},
      {"refresh seconds become milliseconds", [](TSettingsRecord& r) { r.Network.RefreshSeconds = 7; },
       [&] { EXPECT_EQ(NetworkOptions.RefreshTime, 7000u); }},
      {"dates as in Windows leave the flags", [](TSettingsRecord& r) { r.NumberFormat.Flags = 0x48; },
       [&] {
         // Bit 0x40 of the record's 0x48 goes to the date setting, and only 0x08 stays in the
         // flags.
         EXPECT_EQ(ShellSettings.NumberFormatOptions.Flags, 0x08);
         EXPECT_TRUE(DateAsInWindows());
       }},
      {"common base of the sources into the compiler word",
       [](TSettingsRecord& r) { r.Folders.Entries[kFolderSources].Base = 2; },
       [&] { EXPECT_EQ(CompilerConfig.FolderFlags, SourceFolderUnderCommon); }},
      {"colours and highlight", [](TSettingsRecord& r) {
         r.SyntaxColours.Highlight = 0;
         // The styles follow 4 leading bytes, 13 bytes each, so style 1 starts at byte 17 with the
         // low byte of its text colour. Its bold byte is 8 further on, at 25.
         r.SyntaxColours.ColourSet[4 + 13 * 1] = 0x12;  // keyword text colour, red
         r.SyntaxColours.ColourSet[4 + 13 * 1 + 8] = 1;   // bold
       },
       [&] {
         // Reset removed the program's scheme, so one being there now was put in by the store.
         ASSERT_NE(ProgramHighlightScheme(), nullptr);
         EXPECT_FALSE(ProgramHighlightScheme()->UseHighlight);
         EXPECT_EQ(ProgramHighlightScheme()->Styles[1].TextColor, 0x12u);
         EXPECT_TRUE(ProgramHighlightScheme()->Styles[1].Bold);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    // Set after Reset and before the record is filled, so that the record shows the replacements
    // for zero and the store writes those back.
    ShellSettings.PeriodOptions.PostingLines = 0;
    ShellSettings.PeriodOptions.SecondFirst = 0;
    compiler = 0;
    TSettingsRecord r = Filled();
    c.Edit(r);
    TransferSettingsRecord(r, compiler, false);
    c.Check();
  }
}

TEST_F(SettingsRecordTest, InterfaceByteRoundTrips) {
  // Trying all 256 values proves that the rearrangement loses no bit and joins no two. Live bit
  // 0x10, for one, travels as 0x04 in the record.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(InterfaceFlagsFromRecord(InterfaceFlagsToRecord(uint8_t(b))), b);
}

TEST_F(SettingsRecordTest, FolderBaseRules) {
  // The first bit and mask choose base 1 and need no common folder. The second pair chooses base
  // 2, which falls back to 0 while the common folder is empty.
  Folders.CommonFolder = ShortStr();
  EXPECT_EQ(FolderBase(0x10, 0x10, 0x01, 0x01), 1);
  EXPECT_EQ(FolderBase(0, 0x10, 0x01, 0x01), 0);  // no common folder
  Folders.CommonFolder = "C:\\COMMON";
  EXPECT_EQ(FolderBase(0, 0x10, 0x01, 0x01), 2);
  const struct {
    uint16_t Base, Flags, Common;
  } cases[] = {{1, 0x10, 0}, {2, 0, 0x01}, {0, 0, 0}, {3, 0, 0}, {0xFFFF, 0, 0}};
  for (const auto& c : cases) {
    // Both bits start set, so the cases show clearing as well as keeping: base 1 leaves only 0x10,
    // base 2 only 0x01. Base 0 and values above 2 clear both.
    uint16_t flags = 0x10, common = 0x01;
    SetFolderBase(c.Base, flags, 0x10, common, 0x01);
    EXPECT_EQ(flags, c.Flags) << c.Base;
    EXPECT_EQ(common, c.Common) << c.Base;
  }
  uint16_t w = 0x0F;
  // The mask touches its own bits only: 0x0F without 0x06 is 0x09, and 0x30 added to that is 0x39.
  SetFlagBits(w, 0x06, false);
  EXPECT_EQ(w, 0x09);
  SetFlagBits(w, 0x30, true);
  EXPECT_EQ(w, 0x39);
}

// Reads the list that the fixture's notice hook has filled since the last Reset.
uint32_t Count(uint32_t notice) {
  const auto& notices = SettingsFixture::Notices;
  return uint32_t(std::count(notices.begin(), notices.end(), notice));
}

TEST_F(SettingsRecordTest, StoringPostsItsNotifications) {
  // The folder notices depend on what changed. New texts for the filters or the compiled programs
  // post none of them, while the other edits in the table post their own number.
  struct {
    const char* Name;
    std::function<void(TSettingsRecord&)> Edit;
    std::vector<uint32_t> Folders;  // of 50057, 50058, 50060, 50061
  } cases[] = {
      {"nothing changed", [](TSettingsRecord&) {}, {}},
      {"archive base alone", [](TSettingsRecord& r) { r.Folders.Entries[kFolderArchives].Base = 1; }, {50057}},
      {"filter folder alone", [](TSettingsRecord& r) { SetFolderEntryText(r.Folders.Entries[kFolderFilters], "F2"); },
       {}},
      {"compiled programs alone",
       [](TSettingsRecord& r) { SetFolderEntryText(r.Folders.Entries[kFolderPrograms], "LVX2"); }, {}},
      {"DBF text", [](TSettingsRecord& r) { SetFolderEntryText(r.Folders.Entries[kFolderDbf], "DBF2"); }, {50058}},
      {"sources base", [](TSettingsRecord& r) { r.Folders.Entries[kFolderSources].Base = 1; }, {50061}},
      {"typical operations and libraries",
       [](TSettingsRecord& r) {
         SetFolderEntryText(r.Folders.Entries[kFolderTypicalOps], "TOP2");
         SetFolderEntryText(r.Folders.Entries[kFolderLibraries], "PRJ2");
       },
       {50060, 50061}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    TSettingsRecord r = Filled();
    c.Edit(r);
    TransferSettingsRecord(r, compiler, false);
    // These six go out exactly once on a store, even when nothing in the record was edited.
    for (uint32_t n : {50666u, 50054u, 45005u, 45004u, 45007u, 45009u}) EXPECT_EQ(Count(n), 1u) << n;
    std::vector<uint32_t> folders;
    // The range also takes in 50059, so that number would fail the comparison if it were posted.
    // The vectors are compared in order, which puts 50060 before 50061.
    for (uint32_t n : Notices)
      if (n >= 50057 && n <= 50061) folders.push_back(n);
    EXPECT_EQ(folders, c.Folders);
  }
  // The fonts go out in their order.
  std::vector<uint32_t> fonts;
  // Notices still holds the store of the last case, because Reset clears it only when a case
  // begins.
  for (uint32_t n : Notices)
    if (n >= 45000 && n < 46000) fonts.push_back(n);
  EXPECT_EQ(fonts, (std::vector<uint32_t>{45005, 45004, 45007, 45009}));
}

TEST_F(SettingsRecordTest, StoreSurvivesHostileRecords) {
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(56);
  const TSettingsRecord valid = Filled();
  for (int round = 0; round < 120; ++round) {
    Reset();
    TSettingsRecord r = valid;
    // Writing over the record byte by byte relies on it being plain data that owns no memory.
    auto* bytes = reinterpret_cast<uint8_t*>(&r);
    // Every third round replaces the whole record with random bytes; the others spoil 1 to 64
    // bytes of a valid one, which reaches deeper into the store. The step for every fifth round
    // comes on top, so round 15 gets both.
    if (round % 3 == 0) {
      for (auto& b : std::span(bytes, sizeof r)) b = uint8_t(random());
    } else {
      const int flips = 1 + int(random() % 64);
      for (int i = 0; i < flips; ++i) bytes[random() % sizeof r] = uint8_t(random());
    }
    if (round % 5 == 0) {
      // Full-length texts, face names without a nul, bases above 2.
      for (auto& e : r.Folders.Entries) {
        std::memset(e.Text, 0xC6, sizeof e.Text);  // Cyrillic in 1251
        // The first byte is the text's length, so 255 claims the longest text possible.
        e.Text[0] = 255;
        e.Base = uint16_t(3 + round);
      }
      for (auto& f : r.Fonts.Fonts) std::memset(f.lfFaceName, 'A', sizeof f.lfFaceName);
    }
    TransferSettingsRecord(r, compiler, false);
    // A face name that filled its array must have been cut to end in a nul, or later readers would
    // run past it.
    for (const auto& f : StdFontRecs) EXPECT_EQ(f.lfFaceName[LF_FACESIZE - 1], 0);
    for (int i = 0; i < kFolderEntryCount; ++i) {
      if (r.Folders.Entries[i].Base > 2) {
        // A base the page cannot give counts as the current folder.
        TSettingsRecord again = Filled();
        EXPECT_EQ(again.Folders.Entries[i].Base, 0) << i;
      }
    }
    EXPECT_LE(Folders.LibraryFolder.Length(), 255);
  }
}

int32_t g_nextEventId = 1;

TEST_F(SettingsRecordTest, ClearingTheStateRuleRechecksTheJournal) {
  // The services are global. They are copied here and put back at the end, so later tests do not
  // get the test's functions.
  const TTableIdServices savedIds = TableIdServices;
  TableIdServices = TTableIdServices{};
  // Hands out blocks of ids: asked for 3 when the next id is 1, it returns 1 and moves on to 4.
  TableIdServices.AllocateEventId = [](const ShortStr&, int32_t count) {
    const int32_t id = g_nextEventId;
    g_nextEventId += count;
    return id;
  };
  TableIdServices.SaveEventResult = [](const ShortStr&, int32_t, uint16_t) { return true; };
  const std::string folder = menu_test::TempFolder("lv_settings_recheck");
  // A run that was broken off may have left a table behind, which would be opened in place of a
  // new one.
  test_data::RemoveFolder(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(InitDatabaseSession());
  hBdeDb db = 0;
  ASSERT_TRUE(OpenDatabaseHandle(db, ShortStr(folder), false));
  {
    // The inner block makes the table go away before its database handle is closed below.
    THozOpTable journal(db, kTableCreateIfMissing);
    ASSERT_TRUE(journal.Construct());
    TTransactionRecord frozen(EncodeDayNumber(3, 2, 2026));
    frozen.Postings.push_back(std::make_unique<TPostingRecord>("50", "51", 100));
    // This one frozen posting is what a recheck of the journal has to find.
    frozen.Postings.back()->Flags = kPostingFrozen;
    ASSERT_EQ(journal.AppendRecord(&frozen), kInsertOk);
    HozOpTable = &journal;
    // A recheck is due only when the mode goes from a nonzero value to 0. Staying at 0, leaving 0
    // or moving between 1 and 2 must not start one.
    const struct {
      uint8_t Before, After;
      bool Rechecked;
    } cases[] = {{1, 0, true}, {2, 0, true}, {0, 0, false}, {0, 2, false}, {1, 2, false}};
    for (const auto& c : cases) {
      Reset();
      // The mark is cleared although the journal does hold a frozen posting, so it can be true
      // afterwards only if the store looked through the records again.
      journal.SetHasFrozen(false);
      ShellSettings.PeriodOptions.FrozenColumnMode = c.Before;
      TSettingsRecord r = Filled();
      // Byte9 is the record's side of FrozenColumnMode, so the case changes the mode from Before
      // to After through the store.
      r.Periods.Byte9 = c.After;
      TransferSettingsRecord(r, compiler, false);
      EXPECT_EQ(journal.HasFrozen(), c.Rechecked) << int(c.Before) << " -> " << int(c.After);
    }
    // The global pointer must be cleared while the table still exists, since the table is local to
    // this block.
    HozOpTable = nullptr;
  }
  CloseDatabaseHandle(db);
  EndBdeSession();
  TableIdServices = savedIds;
  test_data::RemoveFolder(folder);
}

}  // namespace
