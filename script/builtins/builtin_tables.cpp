// Registration state of the script built-ins. The registry itself joins
// with the built-ins; until then registering only marks the state.
#include "script/builtins/builtin_tables.h"

namespace {
bool Registered = false;
}

void BuiltinsInit() { Registered = true; }
void BuiltinsDone() { Registered = false; }
bool BuiltinsRegistered() { return Registered; }
