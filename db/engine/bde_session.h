// The program's one session with the database engine: start and end, the
// private folder (with the repair of stale lock files), the session's
// number, date and time formats, and database handles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "outside/bde/bde_api.h"

// The session handle of this program run; 0 when there is none.
extern hBdeSession BdeSessionHandle;

// Loads the engine (when not yet loaded) and initialises it with interface
// version 300; the engine's result.
uint16_t InitBdeEngine();
// InitBdeEngine, checked, then the named session "LvSession" made current.
bool StartBdeSession();
// The whole start-up of the engine side, private folder and formats included.
bool InitDatabaseSession();
// Closes the session when one is open and ends the engine.
void EndBdeSession();
void SetSessionFormats();
bool SessionIsOpen();
// The private folder the session finally took.
const ShortStr& SessionPrivateFolder();

// The engine's version text and the date text of its build; false on an
// engine error.
struct TEngineSysVersion {
  ShortStr VersionText, DateText;
};
bool EngineSysVersion(TEngineSysVersion& out);

// The engine's users of the database, each "N" + the session number + a
// blank + the trimmed user name, in the engine's order; false when the
// engine cannot give them.
bool EngineUserList(hBdeDb db, std::vector<std::string>& users);
// True when the engine describes the database as not a local one (its
// folder on another computer); false without a handle or on an engine error.
bool TableDatabaseIsRemote(hBdeDb db);

// A standard database handle (read-only when asked, shared) whose working
// folder is the folder; false (and no handle) when the folder cannot be set.
bool OpenDatabaseHandle(hBdeDb& handle, const ShortStr& folder, bool readOnly);
// Close when set (a failure is reported) and clear the variable.
void CloseDatabaseHandle(hBdeDb& handle);
void CloseCursorHandle(hBdeCur& handle);

// What the session needs of the application shell; empty entries do nothing.
struct DbShellServices {
  // The plug-in's auxiliary switch (kind 1: the database session).
  void (*AuxSwitch)(int kind, int value) = nullptr;
};
extern DbShellServices DbShell;
