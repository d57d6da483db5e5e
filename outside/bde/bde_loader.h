// Binding to lvbde32.dll by ordinal: finds the engine's folder through the
// registry value the program's setup writes and resolves every entry of the
// ordinal table. Used by the program's database layer and the engine tests.
#pragma once
#include "outside/bde/bde_api.h"
#include <string>

namespace bde {

// One pointer per entry, named after the entry.
struct EngineEntries {
#define BDE_ENTRY_POINTER(ord, name, ret, params) ret (BDEAPI* name) params = nullptr;
  BDE_ENTRIES(BDE_ENTRY_POINTER)
#undef BDE_ENTRY_POINTER
};

// The folder named by HKLM\Software\Borland\Database Engine, value DLLPATH;
// empty when the value is missing.
std::string EngineFolderFromRegistry();

// Writes the DLLPATH value (the set-up's job; tests use it for their own build).
bool WriteEngineFolderToRegistry(const std::string& folder);

// Loads the engine from the registered folder and binds all entries.
// Answers 0, 0x2108 (no folder or no DLL there) or 0x2109 (an entry is missing).
uint16_t LoadEngine(EngineEntries& entries);

// Frees the library loaded by LoadEngine.
void UnloadEngine();

}  // namespace bde
