// The handler list window: its column widths, the look-up of entries by
// upper-cased name, the current entry's value, the refresh, and its entries
// read and written by scripts' named values; a picture over Cyrillic entries.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/text_ops.h"
#include "demo_list_fixture.h"
#include "reports/handler_list_window.h"
#include "reports/table_view.h"
#include "ui/window.h"

namespace {

void LoadLocaleOnce() {
  static bool loaded = false;
  if (loaded) return;
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  loaded = true;
}

THandlerEntry* Entry(TItemCollection& entries, const char* utf8Name, ValueType type, long double number = 0,
                     const char* text = "") {
  auto* entry = new THandlerEntry(Utf8ToAnsi(utf8Name), type);
  if (type == TypeNumber) entry->Value.SetNumber(number);
  if (type == TypeString) entry->Value.Text = ShortStr(Utf8ToAnsi(text));
  entries.InsertAt(entries.Count, entry);
  return entry;
}

struct HandlerHost {
  HandlerHost() : Entries(4, 4) {
    LoadLocaleOnce();
    Entry(Entries, "Сумма", TypeNumber, 1234.5);
    Entry(Entries, "Rate", TypeNumber, 7);
    Entry(Entries, "Контрагент", TypeString, 0, "ООО «Ромашка»");
    Entry(Entries, "Комментарий", TypeString, 0, "Оплата по счёту №12");
  }
  ~HandlerHost() { delete Host; }
  THandlerListWindow* Show(const int32_t* widths = nullptr) {
    Host = new TWindow(nullptr, "host");
    Host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    Host->X = 10;
    Host->Y = 10;
    Host->W = 480;
    Host->H = 220;
    EXPECT_TRUE(Host->CreateHandle());
    View = THandlerListWindow::Create(Host, widths, &Entries);
    View->W = 460;
    View->H = 180;
    EXPECT_TRUE(View->CreateHandle());
    View->SetList(&Entries, 0);
    return View;
  }
  TItemCollection Entries;
  TWindow* Host = nullptr;
  THandlerListWindow* View = nullptr;
};

}  // namespace

TEST(HandlerListWindow, WidthsOutsideOneTo255KeepTheDefaults) {
  TItemCollection entries(1, 1);
  struct Case {
    bool Given;
    int32_t Name, Value, ExpectedName, ExpectedValue;
  } cases[] = {
      {false, 0, 0, 15, 35}, {true, 0, 300, 15, 35},   {true, 20, 40, 20, 40},
      {true, 1, 255, 1, 255}, {true, 256, -1, 15, 35}, {true, 20, 0, 20, 35},
  };
  for (const Case& c : cases) {
    const int32_t widths[2] = {c.Name, c.Value};
    std::unique_ptr<THandlerListWindow> window(THandlerListWindow::Create(nullptr, c.Given ? widths : nullptr, &entries));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->NameWidth, c.ExpectedName) << c.Name;
    EXPECT_EQ(window->ValueWidth, c.ExpectedValue) << c.Value;
  }
  EXPECT_EQ(THandlerListWindow::Create(nullptr, nullptr, nullptr), nullptr);
}

// Callers pass names upper-cased: an entry whose name has letters is not
// found by its lower-case form. The current entry answers its value for
// type 0 or its own type.
TEST(HandlerListWindow, EntriesByNameAndTheCurrentValue) {
  HandlerHost host;
  std::unique_ptr<THandlerListWindow> window(THandlerListWindow::Create(nullptr, nullptr, &host.Entries));
  EXPECT_EQ(FindRecordListHandler(window.get(), ShortStr("RATE")), host.Entries.Items[1]);
  EXPECT_EQ(FindRecordListHandler(window.get(), ShortStr("rate")), nullptr);
  EXPECT_EQ(FindRecordListHandler(window.get(), ShortStr(Utf8ToAnsi("СУММА"))), host.Entries.Items[0]);
  EXPECT_EQ(FindRecordListHandler(window.get(), ShortStr(Utf8ToAnsi("сумма"))), nullptr);
  TItemCollection none(1, 1);
  std::unique_ptr<THandlerListWindow> empty(THandlerListWindow::Create(nullptr, nullptr, &none));
  EXPECT_EQ(FindRecordListHandler(empty.get(), ShortStr("RATE")), nullptr);

  ValueBuffer value;
  ValueType type = TypeNone;
  EXPECT_FALSE(HandlerListCurrentValue(window.get(), value, type));
  window->Current = static_cast<THandlerEntry*>(host.Entries.Items[1]);
  EXPECT_TRUE(HandlerListCurrentValue(window.get(), value, type));
  EXPECT_EQ(type, TypeNumber);
  EXPECT_EQ(double(value.Number()), 7.0);
  type = TypeString;
  EXPECT_FALSE(HandlerListCurrentValue(window.get(), value, type));
  EXPECT_FALSE(HandlerListIsSingleRecord(window.get()));
}

// While the window is the record list's scope, scripts' names reach its
// entries: read by upper-cased name, written only with the entry's type and
// not at all when the window is read-only.
TEST(HandlerListWindow, EntriesAreTheRecordListsNamedValues) {
  HandlerHost host;
  std::unique_ptr<THandlerListWindow> window(THandlerListWindow::Create(nullptr, nullptr, &host.Entries));
  PushScopeTableView();
  SetScopeTableView(window->NamedValues());
  ValueBuffer value;
  ValueType type = TypeNone;
  EXPECT_EQ(ReadScopedName(ShortStr("rate"), value, type), ScopeAnswer::Found);
  EXPECT_EQ(double(value.Number()), 7.0);
  ValueBuffer eight;
  eight.SetNumber(8);
  EXPECT_EQ(WriteScopedName(ShortStr("Rate"), eight, TypeNumber), ScopeAnswer::Found);
  EXPECT_EQ(double(static_cast<THandlerEntry*>(host.Entries.Items[1])->Value.Number()), 8.0);
  EXPECT_EQ(WriteScopedName(ShortStr("Rate"), eight, TypeString), ScopeAnswer::Unknown);
  window->ReadOnly = true;
  EXPECT_EQ(WriteScopedName(ShortStr("Rate"), eight, TypeNumber), ScopeAnswer::Unknown);
  EXPECT_EQ(ReadScopedName(ShortStr("nothing"), value, type), ScopeAnswer::Unknown);
  PopScopeTableView();
}

// Shown: the header texts, the names and the values as text; a refresh with
// a value goes back to the first row.
TEST(HandlerListWindow, ShowsNamesAndValuesOverCyrillicEntries) {
  HandlerHost host;
  const int32_t widths[2] = {16, 30};
  THandlerListWindow* view = host.Show(widths);
  EXPECT_EQ(TableViewShownCellText(view, 0, 0).Str(), Utf8ToAnsi("Сумма"));
  EXPECT_EQ(TableViewShownCellText(view, 1, 2).Str(), Utf8ToAnsi("ООО «Ромашка»"));
  EXPECT_EQ(TableViewShownCellText(view, 0, kHeaderRow).Str(), LoadResString(14747).Str());
  TableViewGoTo(view, 1, 3);
  EXPECT_EQ(view->Current, host.Entries.Items[3]);
  HandlerListRefresh(view, 1);
  EXPECT_EQ(view->CurRow, 0);
  EXPECT_EQ(view->Current, host.Entries.Items[0]);
  SetWindowPos(host.Host->HWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(host.Host->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  PumpMessages();
  if (const char* folder = std::getenv("LV_SCREENSHOT_DIR"); folder && *folder)
    SaveWindowPicture(host.Host->HWnd, std::string(folder) + "\\handler_list_window.bmp");
}
