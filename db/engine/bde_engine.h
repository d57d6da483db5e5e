// The database engine as the program reaches it: lvbde32.dll bound by
// ordinal (outside/bde), one set of entry pointers for the whole program,
// and the guard every call runs under. Nothing here interprets results;
// that is the result check's job (bde_result.h).
#pragma once

#include <cstdint>

#include "outside/bde/bde_loader.h"

// The engine's entries; all nullptr until LoadBdeEngine succeeded.
bde::EngineEntries& Bde();

// Loads and binds the engine once: 0, 0x2108 (not found) or 0x2109 (an entry
// is missing). Later calls answer the first call's result.
uint16_t LoadBdeEngine();
bool BdeEngineLoaded();

// The two driver kinds of a table and their engine names.
enum : uint8_t { kDriverDbase = 0, kDriverParadox = 1 };
const char* DriverName(uint8_t kind);

// Runs one engine call; a C++ exception raised inside is reported with the
// general database failure box and answered as 0x2B27.
template <class Call>
uint16_t BdeGuarded(Call&& call) noexcept;

void ShowDatabaseError();

template <class Call>
uint16_t BdeGuarded(Call&& call) noexcept {
  try {
    return static_cast<uint16_t>(call());
  } catch (...) {
    ShowDatabaseError();
    return BDE_EXCEPTION;
  }
}
