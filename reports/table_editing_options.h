// The in-place editing switch word of the program settings: one bit per
// accounting list window; a set bit turns in-place cell editing off there,
// so that its rows are edited in their dialogs only.
#pragma once

#include <cstdint>

enum : uint16_t {
  kNoInPlaceJournal = 0x0001,
  kNoInPlacePostings = 0x0002,
  kNoInPlaceDefinitions = 0x0004,
  kNoInPlaceRequisites = 0x0008,
  kNoInPlaceChart = 0x0010,
  kNoInPlaceOpeningBalances = 0x0020,
  kNoInPlaceFundsMovement = 0x0040,
};

// The shell fills it from the settings; 0 edits in place everywhere.
extern uint16_t TableEditingOptions;

inline bool InPlaceEditingAllowed(uint16_t windowBit) { return (TableEditingOptions & windowBit) == 0; }
