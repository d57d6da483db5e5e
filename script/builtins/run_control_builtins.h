// Control words and batch steps, log redirection and the output built-in.
#pragma once

#include <cstdint>
#include <string>

#include "core/short_str.h"
#include "core/value_buffer.h"

class TArrayVariable;
class TScriptContext;

// "_CLOSE_", "_FOREGROUND_", ... (exactly so written); any other text runs
// as a batch step.
void RunControlWord(const ShortStr& word);
// A name starts (or renames) the redirection of the find-tools and trace
// logs into one file; the empty text ends it.
void RedirectRunLogs(const ShortStr& name);
// One value written with the output flags (PrintToLog ...): a text as it
// is, a plain value as its text, an object as its type name and its own
// description.
void PrintValue(TScriptContext* run, std::uint16_t flags, const ShortStr& logName, const ValueBuffer& value,
                ValueType type);
// Text 17509 ": " count, then "key -> value" per element, one a line.
std::string ArrayText(TArrayVariable* array);
