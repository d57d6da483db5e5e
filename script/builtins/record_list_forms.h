// Argument forms 28 (select) and 29 (edit) of the record list built-ins:
// table, title, columns written out or taken from a named field list,
// initial row, the allowed operations, handler declarations and keyword
// options, all filling one 284-byte block:
//   title@0 (short string) help context@256 (16-bit) operations@258 (16-bit)
//   table@260 columns@264 (items of TFieldInfo) initial row@268 (0-based)
//   key column@272 (1-based, 0 none) handlers@276 (TListHandlers)
//   options@280 (items of TListOption)
#pragma once

#include <cstdint>
#include <string>

#include "core/item_collection.h"
#include "core/value_buffer.h"
#include "script/runtime/list_handlers.h"

class TCodeBuffer;
class TScriptContext;

enum RecordListVariant : std::uint8_t { RecordListSelectVariant = 0, RecordListEditVariant = 1 };

constexpr std::uint16_t RecordListParamsSize = 284;
constexpr std::size_t RecordListTitleAt = 0, RecordListHelpAt = 256, RecordListOperationsAt = 258,
                      RecordListTableAt = 260, RecordListColumnsAt = 264, RecordListRowAt = 268,
                      RecordListKeyAt = 272, RecordListHandlersAt = 276, RecordListOptionsAt = 280;

// Operation bits of the block.
enum RecordListOperation : std::uint16_t {
    RecordListEdit = 0x01,
    RecordListAdd = 0x02,
    RecordListDelete = 0x04,
    RecordListEditOnEnter = 0x08,
    RecordListEditVariantBit = 0x10,
};

// Column flags of the TFieldInfo items.
enum RecordListColumnFlag : std::uint32_t {
    ColumnKey = 0x01,
    ColumnReadOnly = 0x02,
    ColumnHidden = 0x04,
};

// A column's field handler (the column's attached object): the routine
// called with an entered value of its type (number, string or date) and
// the edit attributes handed to the value's editor.
class TColumnHandler : public TRootObject {
public:
    TListHandler Handler;
    ValueType Type = TypeString;
    std::uint32_t EditFlags = 0;  // 4 and 8
};
enum : std::uint32_t { ColumnEditFlag1 = 0x04, ColumnEditFlag2 = 0x08 };

// Kinds 1..11 are the keyword options, 0 a named free value.
class TListOption : public TRootObject {
public:
    std::uint8_t Kind = 0;
    std::string Name;
    ValueType Type = TypeNone;
    ValueBuffer Value;
};

template <std::uint8_t Variant>
bool ParseRecordListArgs(TScriptContext* module, void* block);
template <std::uint8_t Variant>
bool CompileRecordListArgs(TScriptContext* compiler, TCodeBuffer* code);
template <std::uint8_t Variant>
bool LoadRecordListArgs(TScriptContext* run, void* block);
// Frees the columns, handlers and options a parse or load left in the block.
void FreeRecordListArgs(void* block);
