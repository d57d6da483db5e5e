// The statement trace's hook.
#include "db/tables/sql_trace.h"

TSqlTraceServices SqlTraceServices;

void TraceSqlStatement(const char* statement) {
  if (SqlTraceServices.TraceStatement != nullptr) SqlTraceServices.TraceStatement(statement);
}
