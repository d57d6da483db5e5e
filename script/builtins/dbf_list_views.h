// Table files shown in the record list dialogs outside scripts: a found DBF
// (or Paradox) file viewed and changed, and the lookup list of a parameter
// field or a blank's database field, whose chosen row gives the text.
#pragma once

#include "core/short_str.h"

class TRootObject;

// The file as a script table in the list dialog titled with its name part,
// all fields as columns, rows changeable; false when it cannot be opened
// (the engine's message shown) or no list dialog can be shown.
bool ShowDbfFile(TRootObject* owner, const ShortStr& fileName);

// The file read-only as a work table in the list dialog under the title.
// False only when the file cannot be opened as a table or the chosen row
// cannot be read; a cancelled list answers true with the text unchanged.
// The named field of the chosen row becomes the text: a string as it
// stands, others as their text (a field the file lacks changes nothing).
// A relative file name lies in the DBF work folder. Taken, when given,
// tells whether a row was chosen (its value may equal the text).
bool LookupDbfValue(TRootObject* owner, ShortStr& result, const ShortStr& title, const ShortStr& fieldName,
                    const ShortStr& fileName, bool* taken = nullptr);
