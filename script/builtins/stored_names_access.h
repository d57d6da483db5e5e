// The requisites and definitions stores as the period and file built-ins
// reach them (kept apart: the stores' record types share names with the
// script's own named texts).
#pragma once

#include <string_view>

#include "core/short_str.h"
#include "core/value_buffer.h"

// Deletes the requisite (or the definition) of the name and tells the
// program; false when there was none.
bool DeleteStoredName(std::string_view name, bool definition);
// Reads or writes the store's exchange file without asking.
bool ImportStoredNames(std::string_view fileName, bool definitions);
bool ExportStoredNames(std::string_view fileName, bool definitions);

// Whether the store holds a record of the name.
bool StoredNameExists(std::string_view name, bool definition);
// Stores the requisite (or the definition with its value's type) and tells
// the program; the text stored comes back. False when it was not stored.
bool StoreRequisite(std::string_view name, std::string_view value, std::string_view comment);
bool StoreDefinition(std::string_view name, std::string_view comment, const ValueBuffer& value, unsigned char type,
                     ShortStr& storedText);
