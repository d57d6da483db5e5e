// The journal window: the MDI document window of kind 78 that holds the
// journal view.
#pragma once

#include <cstdint>

#include "reports/split_table_window.h"

class TWindowBase;
class TJournalView;

inline constexpr std::uint16_t kJournalWindowKind = 78;
inline constexpr std::int16_t kJournalHelpContext = 400;

// The journal view above, the postings of its current transaction below
// (when the display options show the pane).
class TJournalWindow : public TSplitTableWindow {
 public:
  TJournalWindow(TWindowBase* parent, std::uint8_t kind, const char* title, int lowerRows);
  TTableView* MakeTableView(void* owner) override;
  TTableView* MakeLowerView(void* owner) override;
  TJournalView* JournalView();
  // The two views forget each other before they go.
  void OnDestroy(TMessage& msg) override;
};

// The lower pane's rows by the display options: -1 for none.
int JournalPaneRowsShown();

// Opens the journal window; without allowDuplicate an open one is
// activated instead. Nil when none opened.
TWindowBase* OpenJournalWindow(bool allowDuplicate = false);
