/*
 * Creates the pages of the settings dialog and ties each to its part of the settings record. A
 * page adds its controls in BuildControls, and pages whose controls depend on each other override
 * UpdateControls to enable, clear or refill them. SettingsPageFactory and SettingsPageBuffer are
 * the way in: the first gives a function that builds the page of an index, the second the address
 * of the matching part of the record. One index runs through both switches and the kPages table,
 * so a page has to be added or moved in all three.
 */
#include "app/settings_pages.h"

#include <cmath>
#include <new>
#include <string>

#include "app/database_opening.h"
#include "app/reporting_periods.h"
#include "app/settings_editor_pages.h"
#include "app/settings_fonts_page.h"
#include "app/settings_page_base.h"
#include "app/settings_page_hooks.h"
#include "app/settings_page_menus.h"
#include "app/settings_record.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/dialog_link.h"
#include "reports/users_window.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"
#include "ui/value_fields.h"

namespace {

constexpr int kPageWidth = 78;
constexpr int kPageLines = 18;

// The page's own texts where the locale's number means something else.
enum : uint16_t {
  kTextAutoRefresh = 9121,
  kTextRefreshSeconds = 9122,
  kTextLockRetrySeconds = 9123,
};

// ---------------------------------------------------------------- pages --

class TGeneralPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  // The calls form one chain, so the first control that cannot be made stops the rest and the page
  // reports failure.
  bool BuildControls() override {
    return Radios(2, 2, 14593, {14594, 14595, 14596}) && Number(28, 2, 3, 1, 255, ResText(14232)) &&
           List(28, 4, 14604, NewResStringNode(14598, NewStringNode("LVCALC32.EXE", nullptr))) &&
           Check(2, 8, ResText(15302)) && Check(2, 9, ResText(15293)) && Check(2, 10, ResText(15125));
  }
};

class TNumberFormatPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  // Kept for UpdateControls, which reads the flags and adjusts the width and sample fields.
  TButtonGroup* Flags = nullptr;
  TNumberField* Widths[3] = {};
  TNumberSampleField* Samples[2] = {};
  bool BuildControls() override {
    Flags = Checks(2, 2, 14554, {14555, 14556, 14557, 14558, 14559, 14990, 14728});
    if (!Flags) return false;
    const uint16_t captions[3] = {14551, 14552, 14553};
    const int ranges[3][2] = {{8, 18}, {8, 14}, {0, 6}};
    for (int i = 0; i < 3; ++i) {
      Widths[i] = TNumberField::CreateRanged(this, 68, 7 + 2 * i, 2, ranges[i][0], ranges[i][1], false);
      if (!Widths[i] || !AddControlEx(Widths[i], ResText(captions[i]).c_str(), true, 30, false)) return false;
    }
    if (!Frame(14991, 45, 2, 30, 5)) return false;
    const uint16_t sampleCaptions[2] = {14992, 14993};
    // The first sample has two decimals, the second a free number, so the flag for fixed decimals
    // shows its effect on the second.
    const uint8_t decimals[2] = {2, kFreeDecimals};
    for (int i = 0; i < 2; ++i) {
      Samples[i] = new (std::nothrow) TNumberSampleField(this, 47, 3 + 2 * i, decimals[i]);
      if (!Samples[i] || !AddControlEx(Samples[i], ResText(sampleCaptions[i]).c_str(), true, 0, false)) return false;
    }
    return true;
  }
  void UpdateControls() override {
    if (!HWnd || !Flags) return;
    const uint16_t bits = Flags->GetData();
    // Flag 0x10 turns off the first two widths; the third stays open in either case.
    EnableControl(Widths[0], !(bits & 0x10));
    EnableControl(Widths[1], !(bits & 0x10));
    // After every change the samples show their number again, in the
    // format the flags now give.
    for (TNumberSampleField* sample : Samples) {
      if (!sample || !sample->HWnd) continue;
      // Each setter reads and rewrites the field, so it is called only when its flag really
      // differs.
      if (sample->Grouping != ((bits & 0x01) != 0)) sample->SetGrouping((bits & 0x01) != 0);
      if (sample->FixedDecimals != ((bits & 0x20) != 0)) sample->SetFixedDecimals((bits & 0x20) != 0);
      long double shown = 0;
      // A sample that cannot be read, or is more than 0.001 away, gets its number back; one that
      // still shows it is not written again.
      if (!sample->GetValue(shown) || fabsl(shown - kSampleNumber) > 0.001L) sample->SetValue(kSampleNumber);
    }
  }
};

}  // namespace

TNumberSampleField::TNumberSampleField(TDialog* dialog, int column, int line, uint8_t decimals)
    : TNumberField(dialog, column, line, 23, decimals, -9999999999.9L, 9999999999.9L, false, false) {}

// The number is set only after the base has finished its own step.
void TNumberSampleField::AfterCreate() {
  TNumberField::AfterCreate();
  SetValue(kSampleNumber);
}

// A sample with a set number of decimals is always fixed point. One with free decimals is so only
// while FixedDecimals is on.
bool TNumberSampleField::FixedPoint() { return Decimals != kFreeDecimals || FixedDecimals; }

// Reads the value while the old format is in force, applies the change, then writes the value in
// the new format. Changing the flag first would have the old text read by the new rules. If the
// text cannot be read it is left alone, but the change still applies.
void TNumberSampleField::Reformat(const std::function<void()>& change) {
  long double value = 0;
  const bool read = GetValue(value);
  change();
  if (read) SetValue(value);
}

void TNumberSampleField::SetGrouping(bool on) {
  Reformat([&] { Grouping = on; });
}

void TNumberSampleField::SetFixedDecimals(bool on) {
  Reformat([&] { FixedDecimals = on; });
}

namespace {

class TJournalPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  TButtonGroup* Shown = nullptr;
  bool BuildControls() override {
    Shown = Checks(2, 2, 14561, {14562, 14563, 14564, 14565, 14566, 14567, 15122, 15311});
    if (!Shown || !Radios(2, 11, 14568, {14569, 14570, 14571}) || !Checks(43, 2, 14573, {14574, 14575}) ||
        !Checks(43, 6, 14576, {14577, 14578}) || !Number(43, 10, 2, 1, 10, ResText(14572)))
      return false;
    // Lists on consecutive lines: their captions stand beside them.
    if (!List(52, 12, 15316, ResTextList({14000, 15317, 15318}), true) ||
        !List(52, 13, 15116, ResTextList({14000, 15317, 15318}), true))
      return false;
    return Frame(15315, 42, 11, 34, 4);
  }
  // Postings under the transaction and postings in their own pane exclude
  // each other; the pane wins when both are stored.
  void SetupControls() override {
    // The base has to run first, since the flags are read from the group right after it.
    TSettingsPage::SetupControls();
    uint16_t bits = Shown->GetData();
    // With 0x61 stored, 0x20 is dropped and 0x41 remains.
    if ((bits & 0x40) && (bits & 0x20)) Shown->SetData(uint16_t(bits & ~0x20));
    UpdateControls();
  }
  // Whichever of 0x20 and 0x40 is on disables the other and stays enabled itself, so the user can
  // switch it off again. With neither on, both can be chosen.
  void UpdateControls() override {
    if (!HWnd || !Shown) return;
    uint16_t bits = Shown->GetData();
    if (bits & 0x40) {
      if (bits & 0x20) Shown->SetData(bits = uint16_t(bits & ~0x20));
      Shown->EnableItems(0x20, false);
      Shown->EnableItems(0x40, true);
    } else if (bits & 0x20) {
      Shown->EnableItems(0x40, false);
      Shown->EnableItems(0x20, true);
    } else {
      Shown->EnableItems(0x60, true);
    }
  }
};

class TPeriodsPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  TButtonGroup* Options = nullptr;
  TNumberField* Before = nullptr;
  TComboField* Kind = nullptr;
  TDateValueField* Dates[2] = {};
  TGridCheckBox* Closed = nullptr;
  TDateValueField* ClosedDate = nullptr;
  // The kind the dates were last filled for; -1 stands for none yet.
  int ShownKind = -1;
  bool BuildControls() override {
    Options = Checks(2, 2, 14266, {14262, 14263, 14264, 14265, 14969, 14970, 15139});
    if (!Options || !Frame(14267, 1, 11, 24, 5)) return false;
    Before = Number(16, 12, 2, 0, 30, ResText(15305));
    if (!Before || !Number(16, 14, 2, 0, 30, ResText(15306))) return false;
    if (!Frame(14269, 46, 2, 30, 8)) return false;
    Kind = List(50, 4, 0, ResTextList({14272, 14273, 14274, 14275, 14276}));
    if (!Kind) return false;
    const uint16_t texts[2] = {14270, 14271}, captions[2] = {14487, 14207};
    for (int i = 0; i < 2; ++i) {
      Dates[i] = new (std::nothrow) TDateValueField(this, 51, 6 + 2 * i, ResText(texts[i]).c_str());
      if (!Dates[i] || !AddControlEx(Dates[i], ResText(captions[i]).c_str(), true, 3, false)) return false;
    }
    Closed = Check(48, 10, ResText(15181));
    ClosedDate = new (std::nothrow) TDateValueField(this, 48, 11, ResText(15181).c_str());
    if (!Closed || !ClosedDate || !AddControl(ClosedDate, nullptr)) return false;
    return List(27, 11, 14920, ResTextList({14921, 14922, 14923})) != nullptr;
  }
  // An earlier update may already have set ShownKind, and UpdateControls would then skip the
  // dates, so it is reset after the base has run.
  void SetupControls() override {
    TSettingsPage::SetupControls();
    // At opening, too, a kind other than 4 shows the period it yields.
    ShownKind = -1;
    UpdateControls();
  }
  // Gives -1 without a window or a selection, otherwise the position in the list, 0 to 4.
  int SelectedKind() {
    return Kind && Kind->HWnd ? int(SendMessageA(Kind->HWnd, CB_GETCURSEL, 0, 0)) : -1;
  }
  void UpdateControls() override {
    if (!HWnd || !Options) return;
    uint16_t bits = Options->GetData();
    // Flag 0x20 needs 0x10, and below 0x40 is barred by 0x08. The cleared value is kept in bits,
    // because the next step writes bits back and would otherwise restore 0x20: 0x68 becomes 0x48
    // here and then 0x08.
    if (!(bits & 0x10) && (bits & 0x20)) Options->SetData(bits = uint16_t(bits & ~0x20));
    Options->EnableItems(0x20, (bits & 0x10) != 0);
    if ((bits & 0x08) && (bits & 0x40)) Options->SetData(bits = uint16_t(bits & ~0x40));
    Options->EnableItems(0x40, !(bits & 0x08));
    EnableControl(Before, (bits & 0x01) != 0);
    const int kind = SelectedKind();
    // Dates are refilled only when the kind changes. On a switch to kind 4 they are left alone, so
    // the last period shown is the starting point for typing, and later updates do not overwrite
    // what was typed.
    if (kind != ShownKind) {
      ShownKind = kind;
      if (kind != 4) {
        // The other kinds show the period they yield.
        DayNumber first = 0xFFFF, after = 0xFFFF;
        // For kind 0, or no selection, no period is asked for and both dates get the initial
        // 0xFFFF.
        if (kind > 0) GetPeriodOfKind(kind, first, after);
        Dates[0]->SetDate(first);
        Dates[1]->SetDate(after);
      }
    }
    // Only kind 4 lets the user type the two dates.
    EnableControl(Dates[0], kind == 4);
    EnableControl(Dates[1], kind == 4);
    EnableControl(ClosedDate, Checked(Closed));
  }
};

class TInterfacePage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  // No control here depends on another, so the page has no UpdateControls of its own.
  bool BuildControls() override {
    if (!Checks(2, 2, 14987, {14980, 14981, 14982, 14983, 14984, 14985, 14986}) ||
        !Checks(2, 10, 14989, {14988, 15207, 15303, 15291, 15292}) || !Frame(15072, 1, 15, 44, 3))
      return false;
    if (!Number(4, 17, 2, 0, 10, ResText(15073)) || !Number(26, 17, 2, 0, 10, ResText(15074))) return false;
    return Checks(48, 2, 14783, {14781, 14782}) && Checks(48, 6, 15083, {15084}) && Checks(48, 8, 15214, {15215});
  }
};

class TNetworkPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  TGridCheckBox* AutoRefresh = nullptr;
  TNumberField* Seconds = nullptr;
  bool BuildControls() override {
    if (!Frame(16019, 1, 2, 38, 4)) return false;
    // The record holds the interval before the switch.
    Seconds = TNumberField::CreateRanged(this, 20, 4, 3, 1, 999, false);
    if (!Seconds || !AddControlEx(Seconds, ResText(kTextRefreshSeconds).c_str(), true, 12, false)) return false;
    AutoRefresh = Check(3, 3, ResText(kTextAutoRefresh));
    if (!AutoRefresh || !Frame(16020, 41, 2, 36, 4)) return false;
    TNumberField* retry = TNumberField::CreateRanged(this, 56, 3, 2, 0, 99, false);
    if (!retry || !AddControlEx(retry, ResText(kTextLockRetrySeconds).c_str(), true, 11, false)) return false;
    return Checks(2, 7, 14561, {16021, 16023}) != nullptr;
  }
  void UpdateControls() override {
    // The interval can be edited only while automatic refresh is on.
    if (HWnd) EnableControl(Seconds, Checked(AutoRefresh));
  }
};

// The users of the database in their table.
class TUsersPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  TUsersWindow* Window = nullptr;
  bool BuildControls() override {
    Window = TTableWindow::CreateEmbedded<TUsersWindow>(this, nullptr, ProgramDatabase());
    if (!Window || !PlaceRecordControl(*this, Window, 1, 1, 8, nullptr)) return false;
    int32_t charWidth = 0, charHeight = 0;
    CharSize(charWidth, charHeight);
    // Takes five character widths off the table, 40 for a width of 8, and never goes below 0.
    Window->W = std::max(0, Window->W - kUsersNarrower * charWidth);
    return true;
  }
  bool Dispatch(TMessage& msg) override {
    // Passes the same reduction on a resize, so the table keeps the margin it was built with.
    if (msg.Message == WM_SIZE) FitTableToPage(*this, Window, kUsersNarrower, LOWORD(msg.LParam), HIWORD(msg.LParam));
    return TSettingsPage::Dispatch(msg);
  }
  static constexpr int kUsersNarrower = 5;
};

struct TPageInfo {
  // The number of a text, looked up when the page is created.
  uint16_t Caption;
  // Used only for a page that has not set a help context itself.
  int16_t Help;
};
// Page captions and help contexts by index.
constexpr TPageInfo kPages[13] = {{14592, 710},  {14549, 709},  {14579, 759},  {14560, 708}, {15009, 4003},
                                  {10152, 4004}, {14268, 813},  {15012, 4005}, {15013, 4006}, {14875, 4008},
                                  {22258, 4009}, {16018, 2015}, {15017, 4007}};

template <class Page>
TTabPageFactory MakeFactory(int index) {
  // Captures just the index, so nothing is built until the factory is called. A page that cannot
  // be created comes back as null.
  return [index](TWindowBase* parent) -> TDialog* {
    auto* page = TDialog::CreateBuilt<Page>(parent, kPageWidth, kPageLines, ResText(kPages[index].Caption).c_str(),
                                            bkNone);
    if (page) {
      page->IsChild = true;
      // A context the page chose while being built takes precedence over the table.
      if (!page->HelpContext) page->HelpContext = kPages[index].Help;
    }
    return page;
  };
}

}  // namespace

TTabPageFactory SettingsPageFactory(int index, TSettingsRecord*) {
  switch (index) {
    case 0: return MakeFactory<TGeneralPage>(index);
    case 1: return MakeFactory<TNumberFormatPage>(index);
    case 2: return MakeFactory<TEditorPage>(index);
    case 3: return MakeFactory<TJournalPage>(index);
    case 4: return MakeFactory<TFoldersPage>(index);
    case 5: return MakeFactory<TSyntaxColoursPage>(index);
    case 6: return MakeFactory<TPeriodsPage>(index);
    case 7: return MakeFactory<TInterfacePage>(index);
    case 8: return MakeFactory<TFontsPage>(index);
    case 9: return MakeFactory<TUserMenusPage>(index);
    case 10: return MakeFactory<TAppHooksPage>(index);
    case 11: return MakeFactory<TNetworkPage>(index);
    case 12: return MakeFactory<TUsersPage>(index);
    // An unknown index gives an empty factory, so the caller has to check it before use.
    default: return TTabPageFactory();
  }
}

// Returns an address inside the caller's record, which stays its owner and must outlive the use of
// the pointer. The type is lost, so the index alone tells what it points to. Null means no record,
// an unknown index, or one of pages 9, 10 and 12, which have no part here; the menus page, 9,
// edits the program's lists directly.
void* SettingsPageBuffer(int index, TSettingsRecord* r) {
  if (!r) return nullptr;
  switch (index) {
    case 0: return &r->General;
    case 1: return &r->NumberFormat;
    case 2: return &r->Editor;
    case 3: return &r->Journal;
    case 4: return &r->Folders;
    case 5: return &r->SyntaxColours;
    case 6: return &r->Periods;
    case 7: return &r->Interface;
    case 8: return &r->Fonts;
    case 11: return &r->Network;
    default: return nullptr;
  }
}
