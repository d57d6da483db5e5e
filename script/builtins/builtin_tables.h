// The registration of the script built-ins at start-up and their release at
// the stop, as the application shell calls them.
#pragma once

// Registers all script built-ins; true once registered.
void BuiltinsInit();
void BuiltinsDone();
bool BuiltinsRegistered();
