// Outside modules bound by name at run time: loaded without the system's
// "file not found" box, entries looked up by name.
#pragma once

#include <windows.h>

#include <cstdint>

// The module, or nil (a handle of 32 or less counts as none).
inline HMODULE LoadModuleQuietly(const char* name) {
  UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(name);
  SetErrorMode(previous);
  return reinterpret_cast<uintptr_t>(module) > 32 ? module : nullptr;
}

template <typename Entry>
bool BindEntry(HMODULE module, Entry& entry, const char* name) {
  entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return entry != nullptr;
}
