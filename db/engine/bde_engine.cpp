// One binding of the engine per program run.
#include "db/engine/bde_engine.h"

namespace {
// Binds the engine's entry pointers on the first load request and answers later requests from the
// stored result.
bde::EngineEntries g_entries;
bool g_tried = false;
uint16_t g_loadResult = BDE_CANTFINDENGINE;
}  // namespace

bde::EngineEntries& Bde() { return g_entries; }

uint16_t LoadBdeEngine() {
  if (!g_tried) {
    g_tried = true;
    g_loadResult = bde::LoadEngine(g_entries);
    // A failed load may have filled some pointers; clearing them leaves none half bound.
    if (g_loadResult != BDE_OK) g_entries = bde::EngineEntries{};
  }
  return g_loadResult;
}

bool BdeEngineLoaded() { return g_tried && g_loadResult == BDE_OK; }

const char* DriverName(uint8_t kind) { return kind == kDriverDbase ? "DBASE" : "PARADOX"; }
