// The account filter: the record test over a small chart with opening
// balances, and its ".FPS" presets written, read back and fuzzed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "accounting/account_filter.h"
#include "accounting/account_filter_dialog.h"
#include "accounting/filter_dialog_fields.h"
#include "accounting/filter_preset_chooser.h"
#include "accounting/filter_preset_lines.h"
#include "accounting/opening_balances.h"
#include "core/code_page.h"
#include "core/res_text.h"
#include "tests/accounting/journal_fixture.h"
#include "tests/failing_writes.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/window_picture.h"
#include "ui/field_services.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Exercises the account filter at three levels: the test of single records, the preset text and
// its files, and the dialog that edits a filter. The first fixture builds a chart and an
// opening-balance table in the test database, because the sum and quantity ranges are judged
// against balances kept outside the account record. SampleFilter supplies the non-default values
// that the preset, failed-save and mutation tests write and compare. The dialog fixture swaps the
// global file chooser and shown hook, so scripted steps can save and load a preset without a file
// dialog.
class AccountFilterTest : public db_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    journal_test::InstallIdCounter();
    chart = std::make_unique<TPlScetTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(chart->Construct());
    balances = std::make_unique<TPlOstTable>(db, kTableCreateIfMissing);
    ASSERT_TRUE(balances->Construct());
  }
  // The tables were built on the base fixture's db, so they are released before the base tears it
  // down.
  void TearDown() override {
    balances.reset();
    chart.reset();
    DbTest::TearDown();
  }
  // The code is also stored as the name, so a name mask such as "4*" can be checked against the
  // same records. A balance row is written only for a non-zero sum or quantity, which leaves some
  // accounts with no balance at all. The result is read back from the chart and may be null, so
  // callers check it; the expectations here record a failure without leaving the function.
  std::unique_ptr<TAccountRecord> Account(const char* code, uint16_t flags, Money opening = 0, double quantity = 0,
                         const char* unit = "", uint8_t priceType = 0, double price = 0) {
    TAccountRecord account(code, flags, code);
    account.Unit = ShortStr(unit);
    account.PriceType = priceType;
    account.FixPrice = price;
    EXPECT_TRUE(AddAccountWithParents(*chart, account)) << code;
    if (opening != 0 || quantity != 0) {
      EXPECT_TRUE(SetAccountBalanceIn(*balances, account, opening, quantity, false));
    }
    return chart->FindAccount(code);
  }
  std::unique_ptr<TPlScetTable> chart;
  std::unique_ptr<TPlOstTable> balances;
};

// Covers ranges with only a lower bound (sum), only an upper bound (quantity) and both bounds
// (price), plus quotes inside a mask, which the preset format has to carry through its own
// quoting. Sums and prices are in hundredths: 1050 stands for 10.50.
TAccountFilter SampleFilter() {
  TAccountFilter filter;
  filter.CodeMask = ShortStr("60*;62*");
  filter.NameMask = ShortStr(std::string_view("\"quoted\" name"));
  filter.UnitMask = ShortStr("kg");
  filter.Active = kTriPresent;
  filter.Netted = kTriAbsent;
  filter.SumFrom = 1050;
  filter.QuantityTo = 12.5;
  filter.PriceFrom = 250;
  filter.PriceTo = 99900;
  filter.IgnoreCase = 1;
  filter.TestGroups = 1;
  return filter;
}

// AnsiToOemShort converts in place, so it works on a copy. Preset text is in the OEM code page
// while the resource names are ANSI, and the two compare only after this conversion.
std::string OemTextOf(const ShortStr& text) {
  ShortStr oem = text;
  AnsiToOemShort(oem);
  return oem.Str();
}

}  // namespace

TEST_F(AccountFilterTest, TheRecordTestInItsOrder) {
  const auto activeRecord = Account("01", 1, 500);
  const auto passiveRecord = Account("02", 2, -300);
  const auto bothRecord = Account("03", 3);
  const auto goodsRecord = Account("41", 1 | kAccountQuantities, 2000, 20, "kg", 1, 100);
  const auto groupRecord = Account("60", 3 | kAccountGroup | kAccountNetting);
  const auto subRecord = Account("60/1", 3);
  ASSERT_TRUE(activeRecord && passiveRecord && bothRecord && goodsRecord && groupRecord && subRecord);
  const TAccountRecord &active = *activeRecord, &passive = *passiveRecord, &both = *bothRecord, &goods = *goodsRecord,
                       &group = *groupRecord, &sub = *subRecord;

  // Each case starts from a default filter and changes only what it names, so a wrong result
  // points at that one condition.
  auto with = [](auto change) {
    TAccountFilter filter;
    change(filter);
    return filter;
  };
  // Expected results follow from the records above. With a sum from 0, "02" fails at -300, while
  // "03", which has no balance row, counts as 0 and passes. The goods account holds 20, below 50,
  // and its price of 100 is 10000 in hundredths, so a lower bound of 10001 rejects it and 10000 to
  // 10000 accepts it. The group "60" passes wherever TestGroups is off; once it is on, flags 3
  // include active, so asking for active to be absent rejects it.
  struct Case {
    const char* What;
    TAccountFilter Filter;
    std::vector<const TAccountRecord*> Passing;
  } cases[] = {
      {"defaults pass all", TAccountFilter(), {&active, &passive, &both, &goods, &group, &sub}},
      {"active keeps active and active-passive", with([](auto& f) { f.Active = kTriPresent; }),
       {&active, &both, &goods, &group, &sub}},
      {"groups tested on request", with([](auto& f) { f.Active = kTriAbsent, f.TestGroups = 1; }), {&passive}},
      {"a tri-state out of range fails all but groups", with([](auto& f) { f.Passive = 7; }), {&group}},
      {"sum from 0 alone", with([](auto& f) { f.SumFrom = 0; }), {&active, &both, &goods, &group, &sub}},
      {"quantity range only for quantity accounts", with([](auto& f) { f.QuantityFrom = 50; }),
       {&active, &passive, &both, &group, &sub}},
      {"unit mask only for quantity accounts", with([](auto& f) { f.UnitMask = ShortStr("pcs"); }),
       {&active, &passive, &both, &group, &sub}},
      {"price bounds in hundredths", with([](auto& f) { f.PriceFrom = 10001; }),
       {&active, &passive, &both, &group, &sub}},
      {"price within", with([](auto& f) { f.PriceFrom = 10000, f.PriceTo = 10000; }),
       {&active, &passive, &both, &goods, &group, &sub}},
      {"code mask, case ignored", with([](auto& f) { f.CodeMask = ShortStr("6*"); }), {&group, &sub}},
      {"name mask with case", with([](auto& f) { f.NameMask = ShortStr("4*"); }), {&goods, &group}},
  };
  const TAccountRecord* all[] = {&active, &passive, &both, &goods, &group, &sub};
  for (const Case& c : cases)
    for (const TAccountRecord* account : all) {
      // Membership is by address, so Passing must point at the same record objects as the list
      // being tested.
      bool expected = std::find(c.Passing.begin(), c.Passing.end(), account) != c.Passing.end();
      EXPECT_EQ(AccountMatchesFilter(c.Filter, *account, balances.get()), expected) << c.What << ": " << account->Code.Str();
    }
  // Without the balances a set sum range fails every tested account.
  EXPECT_FALSE(AccountMatchesFilter(with([](auto& f) { f.SumTo = 100000; }), active, nullptr));
  // Groups go untested by default, so the group passes even with no balances to consult.
  EXPECT_TRUE(AccountMatchesFilter(with([](auto& f) { f.SumTo = 100000; }), group, nullptr));
}

TEST_F(AccountFilterTest, TheGlobalFilterAndItsSwitch) {
  EXPECT_FALSE(AccountFilterIsOn());
  SetAccountFilterOn(true);
  EXPECT_TRUE(AccountFilterIsOn());
  SetAccountFilterOn(false);
  // The getter gives access to the one shared filter, so this write changes global state and the
  // reset below has to undo it.
  GetAccountFilter().CodeMask = ShortStr("60");
  ResetAccountFilter(GetAccountFilter());
  EXPECT_EQ(GetAccountFilter(), TAccountFilter());
  ShortStr path;
  // An empty name gives a wildcard for the folder, a bare name gains the folder and extension
  // without doubling a trailing backslash, and a full path with its own extension is kept as it
  // is.
  AccountPresetPath(ShortStr(""), ShortStr("C:\\F"), path);
  EXPECT_EQ(path, "C:\\F\\*.FPS");
  AccountPresetPath(ShortStr("MINE"), ShortStr("C:\\F\\"), path);
  EXPECT_EQ(path, "C:\\F\\MINE.FPS");
  AccountPresetPath(ShortStr("D:\\ELSE\\A.PRE"), ShortStr("C:\\F"), path);
  EXPECT_EQ(path, "D:\\ELSE\\A.PRE");
}

TEST_F(AccountFilterTest, PresetsReadBackEqual) {
  const std::string file = folder + "\\SAMPLE.FPS";
  for (const TAccountFilter& filter : {SampleFilter(), TAccountFilter()}) {
    ASSERT_TRUE(WriteAccountFilterFile(ShortStr(file), filter));
    TAccountFilter read;
    // A mask that neither filter uses: a reader that skipped the code mask would leave "other"
    // behind and fail the comparison, even for the default filter.
    read.CodeMask = ShortStr("other");
    ASSERT_TRUE(ReadAccountFilterFile(ShortStr(file), read));
    EXPECT_EQ(read, filter);
  }
  // Default ranges are written as 0; one set bound comes back beside a
  // default one; the group switch reads as it was written.
  const std::string text = AccountFilterPresetText(SampleFilter());
  // Cuts out one whole "name=value" line without its line break. If the name is absent, find gives
  // npos and substr throws, which fails the test.
  auto line = [&text](uint16_t id) {
    size_t at = text.find(OemTextOf(LoadResString(id)) + "=");
    return text.substr(at, text.find("\r\n", at) - at);
  };
  EXPECT_EQ(line(17298), OemTextOf(LoadResString(17298)) + "=0");
  EXPECT_EQ(line(17297), OemTextOf(LoadResString(17297)) + "=10.50");
  EXPECT_EQ(line(17303), OemTextOf(LoadResString(17303)) + "=1");
  EXPECT_EQ(line(17164), OemTextOf(LoadResString(17164)) + "=\"+\"");

  // A value that does not read leaves the filter as it was; unknown names
  // and tri-states of other texts are no fault.
  const struct {
    uint16_t Id;
    const char* Value;
    bool Reads;
  } cases[] = {{17297, "abc", false}, {17299, "1e999", false}, {17303, "2", false}, {17301, "", false},
               {17164, "\"?\"", true},  {17151, "plain", true},  {17177, "0", true}};
  for (const auto& c : cases) {
    // The line is appended to a complete valid preset, so a bad value turns up only after good
    // lines have been read.
    ShortStr extra(std::string_view(LoadResString(c.Id).Str() + "=" + c.Value));
    AnsiToOemShort(extra);
    TAccountFilter read = SampleFilter();
    // Differs from the preset's own mask "60*;62*", so a failed read that had already stored the
    // earlier good lines would show here.
    read.CodeMask = ShortStr("KEPT");
    EXPECT_EQ(ReadAccountFilterText(text + extra.Str() + "\r\nUNKNOWN=1\r\n", read), c.Reads) << c.Value;
    if (!c.Reads) {
      EXPECT_EQ(read.CodeMask, "KEPT");
    }
  }
  // Ten characters over the limit: writing such a file succeeds, but reading must refuse it and
  // leave the filter alone.
  std::string big(kMaxPresetFileSize + 10, 'x');
  ASSERT_TRUE(WritePresetFileText(ShortStr(file), big));
  TAccountFilter kept = SampleFilter();
  EXPECT_FALSE(ReadAccountFilterFile(ShortStr(file), kept));
  EXPECT_EQ(kept, SampleFilter());
}

// A preset saved with each file step failing in turn: the file is the old
// preset whole or the new one, never a preset cut short.
TEST_F(AccountFilterTest, APresetSaveWithEachStepFailingLeavesTheOldPresetOrTheNewWhole) {
  const std::string file = folder + "\\SAVED.FPS";
  const std::string old = AccountFilterPresetText(TAccountFilter());
  const std::string fresh = AccountFilterPresetText(SampleFilter());
  // The old preset has to be in place before each save, because the check expects exactly that
  // text whenever the save reports failure.
  const int steps = failing_writes::EachStepFailingInTurn(
      [&] { ASSERT_TRUE(WritePresetFileText(ShortStr(file), old)); },
      [&] { return WriteAccountFilterFile(ShortStr(file), SampleFilter()); },
      [&](bool succeeded, bool stepFailed) {
        // A failed step must be reported as a failed save, and a save with no failed step must
        // succeed.
        EXPECT_EQ(succeeded, !stepFailed) << failing_writes::failed;
        std::string content;
        EXPECT_TRUE(ReadPresetFileText(ShortStr(file), content));
        EXPECT_EQ(content, succeeded ? fresh : old) << failing_writes::failed;
      });
  EXPECT_EQ(steps, 2);  // the new file beside, then the swap
  EXPECT_EQ(GetFileAttributesA((file + "~").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(AccountFilterTest, MutatedPresetsNeverCrash) {
  const std::string valid = AccountFilterPresetText(SampleFilter());
  // A fixed seed repeats the same mutations from run to run, so a failing round can be reproduced.
  std::mt19937 random(3716);
  int accepted = 0;
  for (int round = 0; round < 100000; ++round) {
    std::string data = valid;
    for (int i = 0, changes = 1 + int(random() % 8); i < changes; ++i) {
      // The position may be the very end, which is valid for an insertion but not for overwriting
      // a character.
      size_t at = random() % (data.size() + 1);
      switch (random() % 4) {
        case 0: if (at < data.size()) data[at] = char(random()); break;
        case 1: data.insert(at, std::string(random() % 300, char(random()))); break;
        case 2: if (at < data.size()) data.erase(at, random() % 30); break;
        // Breaks a line in two and adds stray quotes and equals signs, the characters the preset
        // syntax is built from.
        default: data.insert(at, "\r\n=\"\"\"="); break;
      }
    }
    TAccountFilter read = SampleFilter();
    if (ReadAccountFilterText(data, read)) {
      ++accepted;
      EXPECT_LE(read.IgnoreCase, 1);
    } else {
      // Rejected text must leave every field untouched; stopping at the first mismatch avoids a
      // flood of repeated failures.
      ASSERT_EQ(read, SampleFilter());
    }
  }
  // Without any accepted text the check of the accepted branch would never have run.
  EXPECT_GT(accepted, 0);
}

namespace {

using Steps = TDialogSteps<TAccountFilterDialog>;
// Answered for saving and loading alike, so a load reads what the last save wrote. The fixture
// sets it before a dialog runs.
std::string g_preset;

bool ChoosePreset(HWND, bool, const ShortStr&, const char*, ShortStr& path) {
  path = ShortStr(g_preset);
  return true;
}

// The click is sent, not posted, so the command has been handled when this returns. The command
// must have a button on the bar.
void Press(TDialog& dialog, uint16_t command) {
  SendMessageA(dialog.BarButtonWithCommand(command)->HWnd, BM_CLICK, 0, 0);
}

class AccountFilterDialogTest : public db_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    g_preset = folder + "\\SAVED.FPS";
    saved = PresetFileChooser;
    PresetFileChooser = &ChoosePreset;
    FilterDialogShownHook = &Steps::Shown;
  }
  // The hook and the chooser are globals that outlive the fixture, so they are put back for later
  // tests.
  void TearDown() override {
    FilterDialogShownHook = nullptr;
    PresetFileChooser = saved;
    Steps::Start({});
    DbTest::TearDown();
  }
  TPresetFileChooser saved = nullptr;
};

}  // namespace

TEST_F(AccountFilterDialogTest, TypedValuesPresetsOkAndCancel) {
  TAccountFilter filter;
  Steps::Start({
      [](TAccountFilterDialog& d) {
        // A new filter's code mask is "*", so the field is emptied before characters are typed
        // into it.
        d.CodeMask->SetText(ShortStr());
        // Characters go in as keystrokes so that the field's own input filter sees them: both
        // kinds of quote and the backslash are dropped, leaving "60*".
        for (char c : std::string("6\"0'*\\")) SendMessageA(d.CodeMask->HWnd, WM_CHAR, WPARAM(c), 0);
        EXPECT_EQ(d.CodeMask->GetText(), "60*");
        d.Bounds[0]->SetText(ShortStr("10.50"));
        d.Bounds[5]->SetText(ShortStr("2.5"));
        // CB_SETCURSEL sends the parent no selection notice, so the dialog has to read the choice
        // from the control itself.
        SendMessageA(d.TriStates[0]->HWnd, CB_SETCURSEL, 1, 0);
        SendMessageA(d.TestGroups->HWnd, BM_CLICK, 0, 0);
        Press(d, kCommandPresetSave);
      },
      [](TAccountFilterDialog& d) {
        if (const char* shots = std::getenv("LV_SCREENSHOT_DIR")) {
          // Forces the window and its children to paint before the picture is taken.
          RedrawWindow(d.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
          SaveWindowPicture(d.HWnd, std::string(shots) + "\\account-filter.bmp");
        }
        // Clearing the fields first proves that the values accepted by OK come from the saved
        // preset and not from the earlier typing.
        Press(d, kCommandFilterReset);
        EXPECT_TRUE(d.Bounds[0]->GetText().Empty());
        Press(d, kCommandPresetLoad);
        EXPECT_EQ(d.Bounds[0]->GetText(), "10.50");
        Press(d, IDOK);
      },
  });
  ASSERT_TRUE(RunAccountFilterDialog(nullptr, filter, ShortStr(folder)));
  EXPECT_EQ(filter.CodeMask, "60*");
  EXPECT_EQ(filter.SumFrom, 1050);
  // A bound left blank returns as its default, not as 0.
  EXPECT_EQ(filter.SumTo, kAccountSumToDefault);
  EXPECT_EQ(filter.PriceTo, 250);
  EXPECT_EQ(filter.Active, kTriPresent);
  EXPECT_EQ(filter.TestGroups, 1);

  // Cancel after a load: the filter as it was.
  TAccountFilter other;
  other.NameMask = ShortStr("KEPT");
  // The code mask's button picks an account in place of the mask's last
  // part; the other masks have none.
  const FieldServices saved = FieldHelpers;
  FieldHelpers.SelectAccount = [](TDialog*, const ShortStr&, ShortStr& code, bool) {
    // Answers "62" only when handed exactly "60*". Had the whole mask "50;60*" been passed, the
    // answer would be empty and the check for "50;62" would fail.
    code = ShortStr(code.Str() == "60*" ? "62" : "");
    return true;
  };
  Steps::Start({[](TAccountFilterDialog& d) {
    Press(d, kCommandPresetLoad);
    EXPECT_EQ(d.CodeMask->GetText(), "60*");
    EXPECT_FALSE(d.NameMask->HasButton());
    ASSERT_TRUE(d.CodeMask->HasButton());
    d.CodeMask->SetText(ShortStr("50;60*"));
    SendMessageA(d.CodeMask->HWnd, WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(d.CodeMask->GetText(), "50;62");
  }});
  EXPECT_FALSE(RunAccountFilterDialog(nullptr, other, ShortStr(folder)));
  // This local copy hides the fixture member of the same name, which holds the preset chooser.
  FieldHelpers = saved;
  EXPECT_EQ(other.NameMask, "KEPT");
  // The step loaded "60*" into the dialog, yet the caller's filter keeps its default mask, because
  // loading changes only the controls until OK.
  EXPECT_EQ(other.CodeMask, "*");
  EXPECT_TRUE(db_test::Boxes.empty());
}
