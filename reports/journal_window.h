// The journal window: the MDI document window of kind 78 that holds the
// journal view.
#pragma once

#include <cstdint>

#include "reports/table_window.h"

class TWindowBase;
class TJournalView;

inline constexpr std::uint16_t kJournalWindowKind = 78;
inline constexpr std::int16_t kJournalHelpContext = 400;

class TJournalWindow : public TTableWindow {
 public:
  TJournalWindow(TWindowBase* parent, std::uint8_t kind, const char* title);
  TTableView* MakeTableView(void* owner) override;
  TJournalView* JournalView();
};

// Opens the journal window; without allowDuplicate an open one is
// activated instead. Nil when none opened.
TWindowBase* OpenJournalWindow(bool allowDuplicate = false);
