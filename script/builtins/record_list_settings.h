// What a record list dialog takes from the arguments of its built-in: the
// list option word and the keyword options, each applied in the order
// written (a text keeps its first value, a number its last, a logical is
// on when any occurrence is true).
#pragma once

#include <cstdint>

#include "core/short_str.h"

struct TRecordListSettings {
    std::uint32_t Options = 0;
    ShortStr TopText;
    ShortStr HelpFile;
    ShortStr InitialColumn;  // a field name, upper-cased; empty: none
    int VisibleRows = 15;
    int RecordRows = 10;
    int NameWidth = 15;
    int ValueWidth = 35;
};

// From a filled argument block; readOnlyTable: the table is a script table
// opened read-only.
TRecordListSettings RecordListSettingsOf(const void* block, bool readOnlyTable);
