// The stored settings that other parts of the program follow through a
// program-wide switch of their own: the work-stream mode, the table views'
// print marks and the code-page conversion. They are handed over at start-up
// and whenever the settings dialog stores them. (The option words themselves
// are read where they are stored, core/option_blocks.h.)
#pragma once

#include <cstdint>

// StartOptions byte 3, bits 0-1: where work streams go.
void ApplyWorkStreamMode();
// The journal page's two row styles: the print marks of the table views.
void ApplyTableStyles();
// [Conversion] WIN2DOS of the program's INI file, default on.
void ApplyConversionSetting();
