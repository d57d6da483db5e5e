// What the account windows' tests share: the locale texts, record IDs from
// the journal fixture's counter, views' settings in the test's folder and a
// visible host window for the views; a chart view of a level and its cells.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "outside/lvlocale/lvlocale.h"
#include "core/list_nodes.h"
#include "reports/chart_of_accounts_view.h"
#include "reports/table_view.h"
#include "tests/accounting/journal_fixture.h"
#include "ui/window.h"

inline void LoadLocaleOnce() {
  static bool loaded = false;
  if (loaded) return;
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  loaded = true;
}

// Locale, ID counter and settings file; the host the caller deletes.
inline TWindow* PrepareAccountWindowTest(const std::string& folder, int width) {
  LoadLocaleOnce();
  journal_test::InstallIdCounter();
  TTableView::SettingsFile = folder + "\\views.ini";
  auto* host = new TWindow(nullptr, "host");
  host->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  host->X = 10;
  host->Y = 10;
  host->W = width;
  host->H = 300;
  if (!host->CreateHandle()) {
    delete host;
    return nullptr;
  }
  return host;
}

// A chart window's view of the level (the top for ""), shown and filled.
inline TChartOfAccountsView* MakeChartView(TWindow* host, const char* code, uint8_t mode, int width = 480,
                                           uint8_t rowKind = kChartWindowRows) {
  TAccountTreeOptions options;
  options.Code = ShortStr(code);
  options.AtTop = *code == 0;
  auto* view = new TChartOfAccountsView(host, options, mode, rowKind, 0);
  view->W = width;
  view->H = 260;
  EXPECT_TRUE(view->CreateHandle());
  TableViewReload(view);
  return view;
}

// The text of a row's cell as the view gives it.
inline std::string ViewCellText(TTableView* view, int row, int column) {
  TStringValueNode* list = view->RowItems(row);
  std::string text;
  int i = 0;
  for (TListNode* node = list; node; node = node->Next, ++i)
    if (i == column) text = ShortStr(HeapStrView(static_cast<TStringValueNode*>(node)->Text)).Str();
  ListFreeAll(list);
  return text;
}
