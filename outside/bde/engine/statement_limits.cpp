// Limits of a database's statements (see statement_limits.h).
#include "outside/bde/engine/statement_limits.h"

#include <windows.h>

namespace bde {

namespace {

// Steps between two looks: the look costs a clock read.
constexpr int kStepsPerLook = 1000;

int LookAtLimits(void* context) {
  StatementLimits& l = static_cast<Database*>(context)->limits;
  if (!l.running) return 0;
  ++l.progressCalls;
  const bool overTime = l.timeMs && GetTickCount() - l.startedAt > l.timeMs;
  const bool overSteps = l.kiloSteps && l.progressCalls > l.kiloSteps;
  const bool overMemory = l.bytes && sqlite3_memory_used() - l.memoryAtStart > static_cast<int64_t>(l.bytes);
  if (overTime || overSteps || overMemory) l.hit = true;
  return l.hit ? 1 : 0;
}

}  // namespace

void ApplyStatementLimits(Database& db) {
  const StatementLimits& l = db.limits;
  const bool any = l.timeMs || l.kiloSteps || l.bytes;
  sqlite3_progress_handler(db.sql, any ? kStepsPerLook : 0, any ? &LookAtLimits : nullptr, &db);
  // a single value (a text, a blob) never outgrows the memory a statement may take
  sqlite3_limit(db.sql, SQLITE_LIMIT_LENGTH, l.bytes && l.bytes < 1000000000 ? static_cast<int>(l.bytes) : 1000000000);
}

LimitedRun::LimitedRun(Database& db) : db_(db) {
  StatementLimits& l = db.limits;
  // without limits (the program's own databases) a statement costs nothing more
  if (l.running || !(l.timeMs || l.kiloSteps || l.bytes)) return;
  outer_ = true;
  l.running = true;
  l.hit = false;
  l.progressCalls = 0;
  l.startedAt = GetTickCount();
  l.memoryAtStart = sqlite3_memory_used();
}

LimitedRun::~LimitedRun() {
  if (outer_) db_.limits.running = false;
}

uint16_t LimitedRun::Outcome(uint16_t rc) const {
  return outer_ && db_.limits.hit ? BDE_QRYLIMIT : rc;
}

}  // namespace bde
