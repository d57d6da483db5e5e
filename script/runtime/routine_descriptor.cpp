/*
 * Holds the control factory pointer, nullptr until document forms install it.
 */
#include "script/runtime/routine_descriptor.h"

TWindow* (*ScriptDialogControlFactory)(TDialog* dialog, TScriptRoutineDescriptor* variable, bool oneBased) = nullptr;
