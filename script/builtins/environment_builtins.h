// Environment values by key, registry values and the keyed getter, setter
// and list writer of the scripts.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TScriptContext;
class TTextVariable;

// The window message that the run's editor window takes with a
// zero-terminated text to insert; non-zero when inserted.
constexpr unsigned InsertTextMessage = 2050;

// Whether the script of the last typical operation ended without its stop
// flag set; the typical operation runs keep it.
extern bool TypicalOpCompleted;

// The run's own values first, then the program's keys (trimmed, any case);
// empty for an unknown key.
ShortStr EnvironmentValue(TScriptContext* run, const ShortStr& key);
// A REG_SZ or REG_EXPAND_SZ text (cut at 255) or a REG_DWORD as a signed
// number; empty for anything else. An unknown root name is
// HKEY_LOCAL_MACHINE.
ShortStr RegistryValueText(const ShortStr& root, const ShortStr& path, const ShortStr& valueName);
bool GetKeyedList(TScriptContext* run, const ShortStr& key, TTextVariable* lines);
bool SetKeyedValue(TScriptContext* run, const ShortStr& key, const ShortStr& value);
// The text inserted at the caret of the run's editor window (the setting
// "insert_text"); false without one.
bool InsertRunText(TScriptContext* run, const char* text);
bool PutKeyedList(TScriptContext* run, const ShortStr& key, TTextVariable* lines);
