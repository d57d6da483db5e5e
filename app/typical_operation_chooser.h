// The choice dialog of typical operations: the operations' names grouped
// in folders by their ":" levels.
#pragma once

#include <cstdint>
#include <string>

#include "accounting/typical_operations.h"

class TDialog;
class TTableView;
class TWindowBase;

struct TTypicalOperationChoice {
  const TTypicalOperationList* List = nullptr;
  std::uint32_t KindMask = kTopBothKinds;
  std::string SourceFilter;  // empty: every file
  std::string StartName;     // the row opened at the start
  bool OfferPlain = false;   // the button that goes on without an operation
  // Out: the chosen operation's index in List and its row text.
  int Index = -1;
  std::string Text;
};

// IDOK with the choice, IDNO for the plain button, IDCANCEL otherwise.
int ChooseTypicalOperationRow(TWindowBase* parent, TTypicalOperationChoice& choice);

// Called once the dialog is set up (tests drive it from here).
extern void (*TypicalOperationChooserShownHook)(TDialog& dialog);
// The dialog's list of rows.
TTableView* TypicalOperationChooserTable(TDialog& dialog);
