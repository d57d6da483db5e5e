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

// The choice of a first-kind operation and its run, again after a stop,
// repeated while the run asks; true when an operation ran to its end.
// cancelled: the chooser was cancelled; failed: the run failed.
bool ChooseAndRunTypicalOperation(TWindowBase* window, const std::string& name, bool offerPlain, bool& cancelled,
                                  bool& failed);
// The journal's new transaction: true when an operation ran or failed; false
// without a cancel means go on with a plain transaction.
bool AddTransactionByTypicalOperation(TWindowBase* window, bool& cancelled);
// An operation of the program-wide list (of one file when given) or nil.
const TTypicalOperation* ChooseTypicalOperation(TWindowBase* window, const std::string& path,
                                                const TTypicalOperationList* list);
// The chosen operation's text in its file's editor.
bool OpenTypicalOperationText(TWindowBase* window);
