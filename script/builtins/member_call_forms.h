// Argument form of an automation object's member call (82): the member's
// name, an optional parenthesised list of arguments, each a value or, after
// the variable keyword, a variable the call writes back, and an optional
// variable for the result.
//
// Block layout (offsets in bytes): member name@0 argument list@256
// (TItemCollection of TConstArgument and TVarRefArgument, owned; none when
// no argument was written) result variable@260 (or none).
// In the code: the name, a 16-bit argument count, per argument a byte
// (1 a variable) and the variable reference or the value, then a byte
// (1 a result variable follows) and the reference.
#pragma once

class TCodeBuffer;
class TScriptContext;

bool ParseMemberCallArgs(TScriptContext* module, void* block);
bool CompileMemberCallArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadMemberCallArgs(TScriptContext* run, void* block);
void FreeMemberCallArgs(void* block);
