// Saving the business transaction a script assembled: the document number
// and content completed from the module's name, then a direct insert into
// the journal or the transaction dialog for the user to confirm.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class TScriptContext;
class TTransactionRecord;

// Fills an empty document number with the initials of the name's words
// longer than two characters (a program module only) and an empty content
// with the name; the number text, when the module has one, follows both.
void CompleteScriptTransaction(TTransactionRecord& transaction, std::string_view moduleName, bool programModule,
                               const std::optional<std::string>& numberText);

// Saves and ends the run's pending transaction; a failed write is the
// run-time error 22157. The dialog flag goes into the transaction dialog and
// what it comes back as after a stored save is the run's dialog answer.
// True when there was nothing to save.
bool ScriptSaveTransaction(TScriptContext* run, bool direct, bool dialogFlag, bool position);
