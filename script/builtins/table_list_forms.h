// Argument forms of the script table built-ins that carry a list: the
// fields of a table to create (53) and the conditions of a search (141).
//
// Block layouts (offsets in bytes):
//   53 table name@0 field list@256 (TItemCollection of TFieldInfo with
//      name, type, width and decimals, 255 = not given; owned)
//   141 condition list@0 (TItemCollection of TFieldCondition; owned)
// In the code: 53 the table name, a 16-bit field count, per field its name,
// the type byte, for numbers and strings the width, for numbers the
// decimals (255 when left out); 141 a 16-bit pair count, per pair the field
// name and the value.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TCodeBuffer;
class TItemCollection;
class TScriptContext;

// How a condition compares a field with its value: a field name ending in
// "!" asks for a different value, one ending in "*" for an equal value or
// one matching the value as a mask.
enum : std::uint8_t {
    ConditionEqual = 0,
    ConditionNotEqual = 1,
    ConditionMatches = 2,
};

class TFieldCondition : public TRootObject {
public:
    ShortStr FieldName;
    std::uint16_t FieldNumber = 0;   // 0 until resolved
    const void* Field = nullptr;     // the field's descriptor, once resolved
    std::uint8_t Kind = ConditionEqual;
    ValueType Type = TypeNone;
    ValueBuffer Value;
};

// A condition from a field name as written and its value: the kind comes
// from the name's last character, which is removed. nullptr when memory is
// short.
TFieldCondition* CreateFieldCondition(const ShortStr& writtenName, const ValueBuffer& value, ValueType type);

bool ParseCreateTableArgs(TScriptContext* module, void* block);
bool CompileCreateTableArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadCreateTableArgs(TScriptContext* run, void* block);
bool ParseConditionArgs(TScriptContext* module, void* block);
bool CompileConditionArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadConditionArgs(TScriptContext* run, void* block);
// Dispose the list a block holds (the bodies do this after the call).
void FreeCreateTableArgs(void* block);
void FreeConditionArgs(void* block);
