// The plug-in's facts about the machine and the process (envSysInfo), for
// the information windows and the scripts.
#pragma once

#include "core/short_str.h"

// Codes of PluginSysInfo (their texts are the plug-in's).
enum : int {
    SysInfoSystem = 1,
    SysInfoProcessor = 2,
    SysInfoMemory = 3,
    SysInfoMemoryFree = 4,
    SysInfoCodePages = 5,
    SysInfoFolderVolume = 6,  // asked with a folder
    SysInfoProcessAdmin = 7,
    SysInfoUserAdmin = 8,
    SysInfoElevationRequired = 9,
    SysInfoUnderWine = 10,
};

// The answer for the code (codes 1 to 5 and 7 to 10 with an empty text);
// empty when the plug-in or its entry is missing or it answers false.
ShortStr PluginSysInfo(int code, const ShortStr& text = ShortStr());
// The answer is "true".
bool PluginSysInfoTrue(int code);
