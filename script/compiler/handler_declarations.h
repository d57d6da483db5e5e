// The handler declarations inside the handler list of the record list
// built-ins: a word whose first letter names the kind, then
//   ":" "(" library "," routine ")"
// with the library and the routine as string constants. Direct execution
// keeps the names; a compile turns the routine into its reference and
// appends a record to the handler block (list_handlers.h).
#pragma once

#include <cstdint>
#include <vector>

#include "script/runtime/list_handlers.h"
#include "script/runtime/value_types.h"

class TCompiler;
class TScriptContext;

// Reads one declaration at the lexer position; a recognised kind adds an
// entry to the handlers. False on a syntax error (already reported).
bool ParseHandlerDecl(TScriptContext* module, TListHandlers& handlers);

// Reads one declaration and compiles its routine reference: a logical
// function of one parameter by reference, logical for the mark handler
// and text for the others; the two command handlers take the table of the
// call too, so theirs is bound to tableType. A recognised kind appends its
// record to the block and counts it; an unrecognised one is dropped after
// its reference compiled.
bool CompileHandlerDecl(TCompiler* compiler, std::vector<std::uint8_t>& block, std::uint8_t& count,
                        ValueType tableType);
