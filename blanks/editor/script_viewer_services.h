// What a script may ask of the blank it is filling: its viewing machine (the
// window that runs the script must be a plain view frame with a plain
// viewing machine; descendants do not count), and through it the blank's
// title and name, a new title, a move to an element and its help. Each service
// answers false, changing nothing, when the script has no viewing machine.
#pragma once

#include <string>

class TScriptContext;
class TViewingMachine;
class TRootObject;

// The viewing machine of the window that runs the module; nil otherwise.
TViewingMachine* ViewerOfScript(TScriptContext* module);
// The same for a run owner: a view frame, or the viewing machine itself.
TViewingMachine* ViewerOfOwner(TRootObject* owner);

// The blank's shown title.
bool BlankTitleOfScript(TScriptContext* module, std::string& title);
// The name part of the blank file.
bool BlankNameOfScript(TScriptContext* module, std::string& name);
// The header's title line takes the text (at most 255 characters) and the
// caption follows.
bool SetBlankTitleOfScript(TScriptContext* module, const std::string& title);
// The element of the name (exact) becomes current.
bool GoToElementOfScript(TScriptContext* module, const std::string& name);
// The blank's help at the context; shown tells whether it was shown.
bool BlankHelpOfScript(TScriptContext* module, int context, bool& shown);
