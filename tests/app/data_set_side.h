// The requisites and definitions of a test data set and the program's
// posting filter, kept apart from the script headers (the requisites' and
// the script run time's named-text types share a name).
#pragma once

#include <string>

#include "outside/bde/bde_api.h"

namespace data_set_side {

// Creates both stores on the database and makes them the program's.
bool Open(hBdeDb db);
// The program's stores are nil again (a closed data set); the tables stay
// until Close.
void Detach();
void Close();
bool SetRequisite(const std::string& name, const std::string& value, const std::string& comment);
std::string RequisiteText(const std::string& name);

// Fresh program-wide objects whose posting filter is off (0), switched on
// and active (1) or on but not active (2); the objects before come back
// with RestoreConfigObjects. State -1: no program-wide objects at all.
void UsePostingFilter(int state);
void RestoreConfigObjects();

}  // namespace data_set_side
