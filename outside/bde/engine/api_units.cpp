// Entries for units of changes that can be taken back (units.h).
#include "outside/bde/engine/units.h"

using namespace bde;

extern "C" {

// Looks up the database behind the handle and passes the work to NewUnit or EndUnit, turning any
// C++ exception into BDE_EXCEPTION.
uint16_t BDEAPI BdeBeginUnit(hBdeDb h, uint32_t* unit) {
  Fail(BDE_OK);
  Database* db = FindDatabase(h);
  if (!db) return BDE_INVALIDHNDL;
  if (!unit) return BDE_INVALIDPARAM;
  try {
    return NewUnit(*db, *unit);
  } catch (...) {
    return BDE_EXCEPTION;
  }
}

uint16_t BDEAPI BdeEndUnit(hBdeDb h, uint32_t unit, uint8_t takeBack) {
  Fail(BDE_OK);
  Database* db = FindDatabase(h);
  if (!db) return BDE_INVALIDHNDL;
  // Cleared before EndUnit runs, so db->unit no longer holds this number even if that call throws.
  if (unit != 0 && db->unit == unit) db->unit = 0;
  try {
    return EndUnit(*db, unit, takeBack != 0);
  } catch (...) {
    return BDE_EXCEPTION;
  }
}

}  // extern "C"
