// The in-place editing switch word of the program settings: one bit per
// accounting list window; a set bit turns in-place cell editing off there,
// so that its rows are edited in their dialogs only.
#pragma once

#include <cstdint>

#include "core/option_blocks.h"

enum : uint16_t {
  kNoInPlaceJournal = 0x0001,
  kNoInPlacePostings = 0x0002,
  kNoInPlaceDefinitions = 0x0004,
  kNoInPlaceRequisites = 0x0008,
  kNoInPlaceChart = 0x0010,
  kNoInPlaceOpeningBalances = 0x0020,
  kNoInPlaceFundsMovement = 0x0040,
};

// The word is the interface option word of the program options (the first
// group of the settings dialog's interface page); 0 edits in place everywhere.
inline uint16_t& TableEditingOptions() { return OptionBlocks.Program->InterfaceOptions; }

inline bool InPlaceEditingAllowed(uint16_t windowBit) { return (TableEditingOptions() & windowBit) == 0; }
