// The trace of the statements tables run. The trace logs belong to the
// script subsystem above this layer; the shell installs their writer at
// start-up. Without one nothing is traced.
#pragma once

struct TSqlTraceServices {
  void (*TraceStatement)(const char* statement) = nullptr;
};
extern TSqlTraceServices SqlTraceServices;

// Hands the statement to the installed writer, if any.
void TraceSqlStatement(const char* statement);
