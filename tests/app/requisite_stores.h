// The requisites and definitions of a test data set, kept apart from the
// script headers (the store's and the script run time's named-text types
// share a name).
#pragma once

#include <string>

#include "outside/bde/bde_api.h"

namespace requisite_stores {

// Creates both stores on the database and makes them the program's.
bool Open(hBdeDb db);
// The program's stores are nil again (a closed data set); the tables stay
// until Close.
void Detach();
void Close();
bool SetRequisite(const std::string& name, const std::string& value, const std::string& comment);
std::string RequisiteText(const std::string& name);

}  // namespace requisite_stores
