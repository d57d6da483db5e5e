// Argument form of a request to an external module (137): the module's
// name, a request keyword and the request's own arguments, gathered into a
// request object for the run step.
//
// Block layout (offsets in bytes): module name@0 request@256 (a
// TModuleRequest, owned).
// In the code: the name, the request kind (32-bit), then the request's
// arguments in the order written: an optional argument as a byte (1 given)
// and its value, subscripts as a 32-bit count (0 when left out) and the
// numbers, variables as references.
#pragma once

#include <cstdint>
#include <vector>

#include "core/root_object.h"
#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TCodeBuffer;
class TScriptContext;
class TTypedValue;

enum TModuleRequestKind : std::uint32_t {
    RequestOpen = 1,
    RequestClose = 2,
    RequestRun = 4,
    RequestCommand = 5,
    RequestWrite = 6,
    RequestRefresh = 7,
    RequestRead = 8,
    RequestState = 9,
    RequestPointer = 10,
    RequestNumber = 11,
};

class TModuleRequest : public TRootObject {
public:
    std::uint32_t Kind = 0;
    ShortStr Text;              // the initialisation text or the command
    ValueBuffer Value;          // the value written
    ValueType Type = TypeNone;
    ShortStr DataType;
    ShortStr Target;
    std::int32_t Index = -1;    // from 0; -1 when left out
    bool HasItem = false;       // false: a null address (left out or empty)
    ShortStr Item;
    std::vector<std::int32_t> Subscripts;
    TTypedValue* Variables[2] = {};  // the script's, not owned
    long double Number = 0;
};

// The request module's own texts, as its other messages.
constexpr char TextInvalidRequest[] = "invalid request";
constexpr char TextTooManySubscripts[] = "too many subscripts";
// The constant parser's limit; compiled code has none.
constexpr int ConstantSubscriptLimit = 16;

bool ParseModuleRequestArgs(TScriptContext* module, void* block);
bool CompileModuleRequestArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadModuleRequestArgs(TScriptContext* run, void* block);
void FreeModuleRequestArgs(void* block);
