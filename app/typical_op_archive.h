// The remembered values of a typical operation's dialog: "TipOpArc.ini"
// beside the operation's file, one section per operation. "UseArchive=YES"
// switches it on; a field's key holding "<NO LOAD>" is not loaded (and is
// overwritten), "<NO SAVE>" is neither loaded nor stored.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/value_buffer.h"

class TScriptContext;

struct TTypicalOpArchive {
  std::string Path;
  std::string Section;
};

inline constexpr const char* kTypicalOpArchiveName = "TipOpArc.ini";

// Nil unless archiving is on for the module's operation.
std::unique_ptr<TTypicalOpArchive> TipOpArchiveOpen(TScriptContext* module);
// True when a value was loaded (numbers, strings, dates, logicals, times).
bool TipOpArchiveLoad(const TTypicalOpArchive& archive, std::string_view key, ValueBuffer& value, ValueType type);
// True when the value was written.
bool TipOpArchiveStore(const TTypicalOpArchive& archive, std::string_view key, const ValueBuffer& value,
                       ValueType type);
