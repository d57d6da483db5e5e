// The number format options of the configuration handed to the parts that
// show amounts, quantities and number fields.
#pragma once

// Copies NumberFormatOptions into the money display settings and the number
// fields' flags, and the journal display word into the journal's cells;
// run whenever the options were read or changed.
void ApplyNumberFormatOptions();
