// Running typical operations: the block of a ".TOP" file made into a
// script module and run; runs by name with an optional "<file>" group.
#pragma once

#include <string>

#include "accounting/typical_operations.h"

class TWindowBase;

// The block's body and end line as the run compiles them (code page 1251).
bool ReadTypicalOperationLines(const TTypicalOperation& operation, std::vector<std::string>& lines);
// True when the module's run succeeded; stop and repeat as the run left them.
bool RunTypicalOperation(TWindowBase* window, const TTypicalOperation* operation, bool& stop, bool& repeat);
// The file a "<file>" group names: as given (".TOP" added), under the
// typical-operations folder, in the current or program folder, else
// "LV.TOP" of the current or program folder.
std::string TypicalOperationFileOfGroup(const std::string& file);
bool RunTypicalOperationByName(TWindowBase* window, const std::string& text, bool remember);
