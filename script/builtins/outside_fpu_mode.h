// The floating-point brackets around calls into outside code: the outside
// code runs in the plug-in's mode, and its callbacks into the program run in
// the program's mode for their own duration.
#pragma once

#include "script/builtins/xml_api.h"

class TOutsideFpuMode {
public:
    TOutsideFpuMode()
    {
        if (PluginFpuHooks.Enter)
            PluginFpuHooks.Enter();
    }
    ~TOutsideFpuMode()
    {
        if (PluginFpuHooks.Leave)
            PluginFpuHooks.Leave();
    }
    TOutsideFpuMode(const TOutsideFpuMode&) = delete;
    TOutsideFpuMode& operator=(const TOutsideFpuMode&) = delete;
};

class TProgramFpuMode {
public:
    TProgramFpuMode()
    {
        if (PluginFpuHooks.Leave)
            PluginFpuHooks.Leave();
    }
    ~TProgramFpuMode()
    {
        if (PluginFpuHooks.Enter)
            PluginFpuHooks.Enter();
    }
    TProgramFpuMode(const TProgramFpuMode&) = delete;
    TProgramFpuMode& operator=(const TProgramFpuMode&) = delete;
};
