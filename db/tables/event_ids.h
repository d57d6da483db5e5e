// Where SQL-mode tables get their new record IDs and leave the outcome of
// every change for the other work places: the shared event table and the
// database server. Those services install themselves here; until one is
// installed there is no ID to give (kNoIdAvailable) and no server to ask.
// db/events installs them (InstallEventTableServices, InstallServerServices).
#pragma once

#include <cstdint>

#include "core/short_str.h"

struct TTableIdServices {
  // A new ID for the table (count IDs reserved); kNoIdAvailable when none.
  int32_t (*AllocateEventId)(const ShortStr& table, int32_t count) = nullptr;
  // Records the result of a change statement; false when it could not.
  bool (*SaveEventResult)(const ShortStr& table, int32_t id, uint16_t result) = nullptr;
  void (*EmptyEventTable)() = nullptr;
  // The next ID above every ID the tables hold (after they numbered records
  // themselves); false when that could not be made so.
  bool (*CountPastTableIds)() = nullptr;
  // Server tables.
  int32_t (*ServerGetAutoInc)(const ShortStr& table, int32_t count) = nullptr;
  // A statement the server refused for another holder's table lock answers
  // BDE_LOCKED with that holder's name in holder (when given); one whose
  // failure the user was shown already answers kServerFailureShown.
  uint16_t (*ServerExecSql)(const ShortStr& table, int32_t id, const char* sql, ShortStr* holder) = nullptr;
  // mode 0 lock, 1 release; true when granted. The name goes in as the
  // table's and comes back as the holder's when refused.
  bool (*ServerLock)(ShortStr& name, int32_t id, int mode) = nullptr;
  // The server's side of an outermost unit of work (TTableUndoLog), ended
  // kept or taken back. Kept: true when the server kept it (or had none).
  // Taken back: true when the server took the unit's changes back itself
  // (it had the unit, or took it back when its watch of this client was
  // lost), so that the client need not.
  bool (*ServerEndUnit)(bool keep) = nullptr;
};
extern TTableIdServices TableIdServices;
inline constexpr uint16_t kServerFailureShown = 0xFFFE;

int32_t AllocateEventId(const ShortStr& table, int32_t count);
bool SaveEventResult(const ShortStr& table, int32_t id, uint16_t result);
void EmptyEventTable();
bool CountPastTableIds();
int32_t ServerGetAutoInc(const ShortStr& table, int32_t count);
uint16_t ServerExecSql(const ShortStr& table, int32_t id, const char* sql, ShortStr* holder = nullptr);
bool ServerLock(ShortStr& name, int32_t id, int mode);
