// Argument form of the choice from a list (58): the list, up to eight
// positional arguments, each marked in the code by a presence byte, and
// named options after ";".
//
// Block layout (offsets in bytes): text lines@0 title@4 second text@260
// first number@516 initial line@526 flags@536 (32-bit: bits 0 to 3 the four
// logicals) options@540 (TItemCollection of TChoiceOption, owned; none
// when no option was written).
// In the code: the list; for each positional argument a byte 1 and its
// value, or a byte 0 (and nothing after the first left out); an option
// count byte, then each option's kind byte and value.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TCodeBuffer;
class TScriptContext;

// Options: a label above the list, a further text for the dialog, the
// number of visible rows, the rights word.
enum : std::uint8_t {
    ChoiceOptionLabel = 1,
    ChoiceOptionText = 2,
    ChoiceOptionRows = 3,
    ChoiceOptionRights = 4,
};

class TChoiceOption : public TRootObject {
public:
    std::uint8_t Kind = 0;
    ValueType Type = TypeNone;
    long double Number = 0;
    ShortStr Text;
};

constexpr std::uint16_t TextChoiceTitle = 22203;
constexpr std::uint16_t TextUnknownOption = 15331;

bool ParseChoiceListArgs(TScriptContext* module, void* block);
bool CompileChoiceListArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadChoiceListArgs(TScriptContext* run, void* block);
void FreeChoiceListArgs(void* block);
