// The file layer the engine's connections go through: SQLite's own, with a
// commit's super-journal and the journals it names found beside the tables
// whatever path the commit's writer reached them by (file_layer.cpp).
//
// For the crash tests, read once when the engine first opens a connection:
// LVBDE_STOP_AT_STEP=N ends the process just before the Nth step that makes
// written data last - a sync, a truncation or a deletion of a file - as a
// crash at that moment would. LVBDE_PAUSE_AT_STEP=N with
// LVBDE_PAUSE_EVENT=NAME holds the process there instead: it sets the event
// NAME.paused and goes on when NAME.go is set (or after a minute), so that a
// test can act while a write is half done. LVBDE_FAIL_TABLE_SYNC=N makes
// the Nth sync of a dBASE table's records answer failure (the data written
// all the same), as a full disk or a lost share would.
#pragma once

#include <string>

namespace bde {

// The name to open connections with (nullptr: SQLite's default layer).
const char* EngineFileLayer();

// Deletes the super-journals of the commit file (its name, in the code
// page's form) that no commit can need: a writer ended after writing one and
// before naming it in any table's journal leaves one SQLite never finds.
// One is kept while any table journal it lists names it (the rollback of
// that journal deletes it) or any of those tables is held for a change
// (a live commit's); also when it cannot be read whole.
void RemoveStaleSuperJournals(const std::string& commitFile);

// The super-journal name the layer last refused (a table's journal naming
// one of another form or in another folder; see file_layer.cpp), cleared by
// the asking; empty when none was.
std::string TakeRefusedSuperJournal();

// Counts one step that makes written data last outside SQLite's files (a
// record of a dBASE table, its undo journal's entry, the journal's end), so
// that the stops above reach them too.
void CountDurableStep();

// Whether this sync of a dBASE table is the one the stops above make fail.
bool TableSyncFails();

// The exit code of a process the stop ended.
inline constexpr unsigned kStoppedAtStepExitCode = 75;

}  // namespace bde
