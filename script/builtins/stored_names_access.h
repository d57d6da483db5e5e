// The requisites and definitions stores as the period and file built-ins
// reach them (kept apart: the stores' record types share names with the
// script's own named texts).
#pragma once

#include <string_view>

// Deletes the requisite (or the definition) of the name and tells the
// program; false when there was none.
bool DeleteStoredName(std::string_view name, bool definition);
// Reads or writes the store's exchange file without asking.
bool ImportStoredNames(std::string_view fileName, bool definitions);
bool ExportStoredNames(std::string_view fileName, bool definitions);
