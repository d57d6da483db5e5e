// Accounts of the chart by a code written in a script, where "*" stands for
// the part of an account code that the postings-by-mask scan is handling.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/short_str.h"

class TAccountRecord;
class TScriptContext;

// At most 50 characters, trailing blanks removed, the first "*" replaced by
// the run's substitution text (empty outside a scan or without a run).
ShortStr ExpandAccountCode(TScriptContext* run, std::string_view code);
// The account of the expanded code, owned by the caller; none when the
// chart lacks it, after the program's message (AccountByCode) or silently.
TAccountRecord* AccountByCode(TScriptContext* run, std::string_view code);
TAccountRecord* AccountByCodeQuiet(TScriptContext* run, std::string_view code);
// The leaf account of the expanded code; a code the chart lacks or a group
// lets the user choose one (the dialog titled with the text). nullptr with
// cancelled set when the user declined.
std::unique_ptr<TAccountRecord> LeafAccountOrChoice(TScriptContext* run, std::string_view code, std::uint16_t title,
                                                    bool& cancelled);
// The scan by mask sets the text for each account and clears it after.
void SetAccountCodeSubstitution(TScriptContext* run, std::string_view text);

// An account record a block owned, disposed when it goes.
struct TAccountDisposer {
    void operator()(TAccountRecord* account) const;
};
using TOwnedAccount = std::unique_ptr<TAccountRecord, TAccountDisposer>;
