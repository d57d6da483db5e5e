// One expression of the script language evaluated as a constant, for the
// calculators: the built-in calculator dialog and the link server's
// evaluation topic.
#pragma once

#include <string_view>

#include "core/short_str.h"
#include "core/value_buffer.h"

// Evaluates text in a module of that name. True with the value's text in
// result; false with the evaluator's message in result. The message window
// is not opened and the messages the evaluation made are not kept, so an
// evaluation leaves no trace beside its answer. With safeBuiltinsOnly only
// the built-ins that may stand in a constant declaration are called (no
// data, files, programs or windows); any other is refused by name.
bool EvaluateCalcExpression(const ShortStr& text, std::string_view moduleName, bool safeBuiltinsOnly,
                            ShortStr& result);
// The same with the value and its type instead of its text; message gets
// the evaluator's message on failure.
bool EvaluateCalcValue(const ShortStr& text, std::string_view moduleName, bool safeBuiltinsOnly, ValueBuffer& value,
                       ValueType& type, ShortStr& message);
