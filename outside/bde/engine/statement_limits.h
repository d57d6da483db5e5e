// The limits a database sets on each statement run through it. A server
// that answers many clients from one thread sets them, so that one slow or
// greedy statement cannot hold every other client: SQLite's progress
// handler looks at the statement's time, steps and memory every thousand
// steps and stops it past a limit; the statement then answers BDE_QRYLIMIT
// with a message that says so. Without limits (the program's own
// databases) no handler is installed.
#pragma once

#include "outside/bde/engine/engine.h"

namespace bde {

// Installs the handler, or removes it when no limit is left (after one was set).
void ApplyStatementLimits(Database& db);

// One statement's run under its database's limits: counted from
// construction; a statement within another's run is counted with it.
class LimitedRun {
 public:
  explicit LimitedRun(Database& db);
  ~LimitedRun();
  LimitedRun(const LimitedRun&) = delete;
  LimitedRun& operator=(const LimitedRun&) = delete;
  // rc, or BDE_QRYLIMIT with its message when a limit stopped the statement.
  uint16_t Outcome(uint16_t rc) const;

 private:
  Database& db_;
  bool outer_ = false;
};

}  // namespace bde
