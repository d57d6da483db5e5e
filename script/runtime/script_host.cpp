// The program-wide seams of the script subsystem and their defaults.
#include "script/runtime/script_host.h"

TScriptHost ScriptHost;
bool ScriptAbortFlag = false;

ShortStr HostText(void (*query)(ShortStr&))
{
    ShortStr text;
    if (query != nullptr)
        query(text);
    return text;
}
