// The script table's methods and the functions of its family: open (114),
// create (115), query (116), the script database's state (117) and clone
// (227).
#pragma once

#include "script/builtins/builtin_bodies.h"

// The method word key of method 1 to 33; 0 for other numbers.
int ScriptTableMethodKey(int method);
// The object class of value type 16: maker and method table.
bool InstallScriptTableObject();

LV_FUNCTION(FnOpenScriptTable);
LV_FUNCTION(FnCreateScriptTable);
LV_FUNCTION(FnScriptTableQuery);
LV_FUNCTION(FnScriptDatabaseUsable);
LV_FUNCTION(FnCloneScriptTable);
