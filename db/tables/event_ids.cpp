// The ID and event services as the table layer calls them.
#include "db/tables/event_ids.h"

#include "db/tables/db_record.h"
#include "outside/bde/bde_api.h"

// Each call here goes to a function pointer in this one shared table, and gets a fixed answer
// while that pointer is null. The wrappers keep no state, so installing a service takes effect at
// the next call.
TTableIdServices TableIdServices;

int32_t AllocateEventId(const ShortStr& table, int32_t count) {
  return TableIdServices.AllocateEventId ? TableIdServices.AllocateEventId(table, count) : kNoIdAvailable;
}

bool SaveEventResult(const ShortStr& table, int32_t id, uint16_t result) {
  return TableIdServices.SaveEventResult ? TableIdServices.SaveEventResult(table, id, result) : false;
}

void EmptyEventTable() {
  if (TableIdServices.EmptyEventTable) TableIdServices.EmptyEventTable();
}

// A missing service counts as success here, while the other bool calls answer false.
bool CountPastTableIds() { return !TableIdServices.CountPastTableIds || TableIdServices.CountPastTableIds(); }

int32_t ServerGetAutoInc(const ShortStr& table, int32_t count) {
  return TableIdServices.ServerGetAutoInc ? TableIdServices.ServerGetAutoInc(table, count) : kNoIdAvailable;
}

uint16_t ServerExecSql(const ShortStr& table, int32_t id, const char* sql, ShortStr* holder) {
  // 0xFFFF differs from kServerFailureShown (0xFFFE), so an absent server is not mistaken for a
  // failure the user has seen.
  return TableIdServices.ServerExecSql ? TableIdServices.ServerExecSql(table, id, sql, holder) : uint16_t(0xFFFF);
}

bool ServerLock(ShortStr& name, int32_t id, int mode) {
  return TableIdServices.ServerLock ? TableIdServices.ServerLock(name, id, mode) : false;
}
