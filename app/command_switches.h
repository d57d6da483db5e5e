// The switches of lvmain's command line as the shell asks them: an argument
// that begins with "/" carries switch words separated by "/", compared in
// upper case; later arguments win over earlier ones.
#pragma once

#include <string>
#include <vector>

#include "core/short_str.h"

// The arguments after the program name; taken from the process's command
// line at the first question. Tests set them.
void SetCommandArguments(std::vector<std::string> arguments);
const std::vector<std::string>& CommandArguments();

// True when a switch word equals the name (upper case).
bool HasSwitch(const ShortStr& name);
// True when a switch word begins with the name; value: the rest of the word,
// upper-cased (GetSwitchValueUpper) or as given (GetSwitchValueRaw).
bool GetSwitchValueUpper(const ShortStr& name, ShortStr& value);
bool GetSwitchValueRaw(const ShortStr& name, ShortStr& value);
// The first argument, or the empty text.
ShortStr FirstArgument();
