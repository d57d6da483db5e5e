// External modules: libraries a script loads and talks to through their one
// entry modDispatch (eleven 32-bit arguments, 0 for success), kept in a
// registry of the run that closes what is left open when the run ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/root_object.h"
#include "core/short_str.h"

class TScriptContext;

using ModDispatchProc = std::int32_t(WINAPI*)(std::int32_t op, std::int32_t sub, const void* a1, std::int32_t a2,
                                              std::int32_t a3, const void* a4, std::int32_t a5, const void* a6,
                                              std::int32_t a7, void* a8, void* a9);

class TExtModule : public TRootObject {
public:
    ~TExtModule() noexcept(false) override;

    std::string Name;
    HMODULE Library = nullptr;
    ModDispatchProc Entry = nullptr;
    bool Initialised = false;
};

// Loaded, initialised (op 1) and given the initialisation text (op 3) when
// there is one; nullptr when any step failed (what was done is undone).
TExtModule* CreateExtModule(const ShortStr& name, const ShortStr& initText);
bool LoadExtModule(TExtModule& module);
// 1 without an entry.
std::int32_t ModuleDispatch(TExtModule& module, std::int32_t op, std::int32_t sub = 0, const void* a1 = nullptr,
                            std::int32_t a2 = -1, std::int32_t a3 = 0, const void* a4 = nullptr,
                            std::int32_t a5 = 0, const void* a6 = nullptr, std::int32_t a7 = 0, void* a8 = nullptr,
                            void* a9 = nullptr);

// The modules of one run by name, letter case ignored (code page 1251).
class TModuleRegistry : public TRootObject {
public:
    ~TModuleRegistry() noexcept(false) override;
    std::vector<TExtModule*> Modules;  // owned, sorted by upper-cased name
};

bool ModuleRegistryOpen(TModuleRegistry& registry, const ShortStr& name, const ShortStr& initText);
bool ModuleRegistryClose(TModuleRegistry& registry, const ShortStr& name);
TExtModule* ModuleRegistryFind(TModuleRegistry& registry, const ShortStr& name);
// The run's registry, made on first use; nullptr without a run state.
TModuleRegistry* RunModuleRegistry(TScriptContext* run);
