// The statement trace's hook.
#include "db/tables/sql_trace.h"

#include "db/tables/sql_trace_text.h"

TSqlTraceServices SqlTraceServices;

void TraceSqlStatement(const char* statement) {
  // Every statement is masked here, before any writer sees it: a trace file
  // must never carry a password hash.
  if (SqlTraceServices.TraceStatement != nullptr)
    SqlTraceServices.TraceStatement(SqlForTrace(statement).c_str());
}
