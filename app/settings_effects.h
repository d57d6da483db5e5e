// The stored settings that other parts of the program follow through a
// program-wide switch of their own: the work-stream mode, the dialogs' Enter
// rule, the table views' cell hints and print marks and the code-page
// conversion. They are handed over at start-up and whenever the settings
// dialog stores them.
#pragma once

#include <cstdint>

// Bits of ProgramOptions.InterfaceOptions (the first group of the interface
// page). The low byte is the dialogs' interface option byte, so bit 0 is
// their "Enter moves to the next field".
inline constexpr uint16_t kInterfaceEnterMovesFocus = 0x0001;
inline constexpr uint16_t kInterfaceNoTableHints = 0x0008;

// StartOptions byte 3, bits 0-1: where work streams go.
void ApplyWorkStreamMode();
// The interface word: the Enter rule of dialogs and the table views' hints;
// the table styles: the print marks of the table views.
void ApplyInterfaceOptions();
// [Conversion] WIN2DOS of the program's INI file, default on.
void ApplyConversionSetting();
