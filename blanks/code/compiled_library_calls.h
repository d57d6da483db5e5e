// The library routine calls of a compiled program (run mode 3): the
// compiled handler a blank keeps for an event, a field or a record-list
// declaration runs the program's routine it names.
#pragma once

#include <string>

#include "core/value_buffer.h"

class TScriptContext;
struct TDataBlock;

// The event's handler with its three texts; without a kept handler the
// program's entry "_M:" + the event name (text1) names the routine.
bool CompiledHandlerCall(TScriptContext* module, TDataBlock* handler, const std::string& text1,
                         const std::string& text2, const std::string& text3);
// The value in a temporary of the expected type; the handler holds the
// routine's 16-bit index.
bool CompiledValueCall(TScriptContext* module, TDataBlock* handler, ValueBuffer& value, ValueType expected,
                       bool& result);
// The value through the field's variable; the handler (without one, the
// program's entry of the variable) holds the variable's reference and the
// routine's index.
bool CompiledFieldCall(TScriptContext* module, TDataBlock* handler, const std::string& variable, ValueBuffer& value,
                       ValueType type, bool& result);
