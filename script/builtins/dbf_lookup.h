// A value picked from a DBF file: the lookup list of a parameter field and
// of a blank's database field shows the file's rows, and the named field of
// the chosen row becomes the field's text.
#pragma once

#include <cstdint>
#include <functional>

#include "core/short_str.h"

class TWindowBase;
class TWorkTable;

// The list the rows are chosen from (the work table's record list dialog,
// title given, all fields as columns, nothing changeable): the chosen row,
// 0-based, or -1 when the user cancelled.
struct TDbfLookupHost {
    std::function<std::int32_t(TWindowBase* owner, TWorkTable& table, const ShortStr& title)> ChooseRow;
};
extern TDbfLookupHost DbfLookupHost;

// False only when the file cannot be opened as a table or the chosen row
// cannot be read; a cancelled list answers true with the text unchanged.
// The field's value: a string as it stands, others as their text. A
// relative file name lies in the DBF work folder.
bool LookupDbfValue(TWindowBase* owner, ShortStr& result, const ShortStr& title, const ShortStr& fieldName,
                    const ShortStr& fileName);
