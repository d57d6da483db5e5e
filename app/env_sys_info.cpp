/*
 * Puts one coded question to the plug-in through envSysInfo, looked up anew at each call, and
 * returns its text.
 */
#include "app/env_sys_info.h"

#include "app/env_plugin.h"
#include "outside/lvplug8/lvplug8.h"

ShortStr PluginSysInfo(int code, const ShortStr& text) {
    auto entry = PluginProcAs<EnvSysInfoProc>("envSysInfo");
    if (!entry)
        return ShortStr();
    char question[256];
    ShortToCStr(question, text);
    char answer[256] = {};
    BOOL ok;
    {
        TPluginFpuBracket bracket;
        ok = entry(code, question, answer);
    }
    // An answer that fills the buffer still ends inside it.
    answer[255] = 0;
    return ok ? ShortStr(static_cast<const char*>(answer)) : ShortStr();
}

bool PluginSysInfoTrue(int code) { return PluginSysInfo(code).View() == "true"; }
