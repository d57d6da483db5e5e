// What a record list built-in hands to its list dialog: the table, the
// columns in display order, the handlers and free values of the call, the
// record dialog's sizes and the dialog's own settings. The dialogs live
// above the scripts; they install RecordListHooks.
#pragma once

#include <cstdint>
#include <vector>

#include "core/short_str.h"
#include "core/value_buffer.h"
#include "script/runtime/list_handlers.h"

class TObjectVariable;
class TRootObject;
class TScriptContext;
class TTypedValueList;

// Column flags of the list windows.
enum RecordColumnFlag : std::uint32_t {
    ColumnFixedOnStored = 0x01,  // not changeable while an existing record is shown
    ColumnEditAttribute1 = 0x04,
    ColumnEditAttribute2 = 0x08,
    ColumnHiddenInList = 0x10,
};

struct TRecordListColumn {
    ShortStr Name;  // upper case
    ShortStr Caption;  // may hold CR line breaks
    ValueType Type = TypeString;  // number, string, date, logical or time
    int Width = 10;
    int Decimals = 0;
    std::uint32_t Flags = 0;
    int DisplayWidth = 0;  // 0: ColumnDisplayWidth
    // Runs on a value entered in the record dialog (not owned); nullptr none.
    const TListHandler* FieldHandler = nullptr;
};

class TScriptTable;
class TWorkTable;
// Every field of the table as a column, in the table's order.
std::vector<TRecordListColumn> ScriptTableFields(TScriptTable* table);
std::vector<TRecordListColumn> WorkTableFields(TWorkTable* table);

// The larger of the field width and the longest caption line plus 2, at
// most 70.
int ColumnDisplayWidth(const TRecordListColumn& column);

struct TRecordListSpec {
    TObjectVariable* Table = nullptr;  // not owned
    bool WorkTable = false;
    std::vector<TRecordListColumn> Columns;
    std::uint16_t HelpContext = 1152;
    int KeyColumn = 0;  // 1-based, 0 none
    const TListHandlers* Handlers = nullptr;  // not owned
    TTypedValueList* FreeValues = nullptr;  // not owned
    int NameWidth = 15, ValueWidth = 35, RecordRows = 10;

    // The dialog.
    ShortStr Title, TopText, HelpFile;
    std::uint32_t Options = 0;
    int VisibleRows = 15;
    int InitialRow = 0;  // 0-based
    int InitialColumn = 0;  // 1-based, 0 none
    bool CancelButton = true;
    std::uint16_t OkCaption = 12131;
    TScriptContext* Run = nullptr;
};

struct TRecordListHooks {
    // Runs the list dialog modally: true when it could be shown; chosen is
    // the chosen row (0-based) on OK, -1 otherwise.
    bool (*RunDialog)(TRootObject* owner, TRecordListSpec& spec, int& chosen) = nullptr;
    // The innermost record list window's table while one runs a handler.
    TObjectVariable* (*ActiveTable)() = nullptr;
};
extern TRecordListHooks RecordListHooks;
