// Registry lookup of the engine's folder and ordinal binding of its entries.
#include "outside/bde/bde_loader.h"
#include <windows.h>

namespace bde {

namespace {
// Finds the engine folder in the registry, loads the DLL from it and binds its entries by ordinal.
// LoadEngine reads the folder through EngineFolderFromRegistry and keeps the module handle here,
// so a later call binds again from the same library until UnloadEngine clears it.
HMODULE g_engine = nullptr;
}

std::string EngineFolderFromRegistry() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BDE_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  char value[MAX_PATH] = {};
  // One byte is held back, so the text ends in a zero even when the stored data has none.
  DWORD size = sizeof(value) - 1, type = 0;
  LONG rc = RegQueryValueExA(key, BDE_REGISTRY_VALUE, nullptr, &type,
                             reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return value;
}

bool WriteEngineFolderToRegistry(const std::string& folder) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, BDE_REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The size counts the closing zero, as REG_SZ data requires.
  LONG rc = RegSetValueExA(key, BDE_REGISTRY_VALUE, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

uint16_t LoadEngine(EngineEntries& entries) {
  std::string folder = EngineFolderFromRegistry();
  if (folder.empty()) return BDE_CANTFINDENGINE;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  if (!g_engine) g_engine = LoadLibraryA((folder + BDE_ENGINE_DLL).c_str());
  if (!g_engine) return BDE_CANTFINDENGINE;
  // Binding goes on after a missing entry; one null pointer is enough to answer
  // BDE_CANTLOADENGINE.
  bool complete = true;
#define BDE_BIND_ENTRY(ord, name, ret, params)                                   \
  entries.name = reinterpret_cast<ret (BDEAPI*) params>(                        \
      reinterpret_cast<void*>(GetProcAddress(g_engine, MAKEINTRESOURCEA(ord)))); \
  complete = complete && entries.name != nullptr;
  BDE_ENTRIES(BDE_BIND_ENTRY)
#undef BDE_BIND_ENTRY
  return complete ? BDE_OK : BDE_CANTLOADENGINE;
}

void UnloadEngine() {
  // Pointers bound by LoadEngine lead into this library and must not be called afterwards.
  if (g_engine) FreeLibrary(g_engine);
  g_engine = nullptr;
}

}  // namespace bde
