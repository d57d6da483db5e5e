// Calls of the routines a script binds to a record list window (handler
// declarations): the value call on the declaring module, with the module's
// run owner set to the window for the length of the call.
#pragma once

#include "core/value_buffer.h"

class TObjectVariable;
class TRootObject;
struct TListHandler;

// True when the call worked; result: the routine's logical answer. With a
// required object type (non-zero) the object must be of that type, else
// false without a call.
bool CallHandlerLibraryFunction(TRootObject* owner, const TListHandler& handler, TObjectVariable* object,
                                ValueType expected, ValueBuffer& value, bool& result,
                                ValueType requiredObjectType = TypeNone);
// The same with an empty text, no object and no required type.
bool CallHandlerLibraryFunctionText(TRootObject* owner, const TListHandler& handler, bool& result);
