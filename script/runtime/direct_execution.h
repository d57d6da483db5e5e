// Direct execution: script text run statement by statement straight from
// the source lines, without byte code, for program texts run by name, the
// application hooks, library routine bodies and modules that run in direct
// mode. Every expression is read by the constant evaluator; conditionals
// and loops are executed by scanning: a branch not taken and a finished
// loop body are skipped by counting nested keywords, and a loop goes back
// by re-reading its first line.
#pragma once

#include <cstdint>

#include "script/runtime/script_module.h"
#include "script/runtime/statement_keywords.h"

// Keyword texts.
constexpr std::uint16_t KeywordSectionStart = 17072;
constexpr std::uint16_t KeywordFor = 17085;
constexpr std::uint16_t KeywordBreak = 17088;
constexpr std::uint16_t KeywordNextPass = 17308;
constexpr std::uint16_t KeywordParameters = 17229;
constexpr std::uint16_t KeywordImportStatement = 17127;
constexpr std::uint16_t KeywordReturnStatement = 17128;

// Texts.
constexpr std::uint16_t TextStatementFailed = 14654;
constexpr std::uint16_t TextRunEndedByError = 22025;
constexpr std::uint16_t TextMissing = 14628;
constexpr std::uint16_t TextMissingFor = 14629;
constexpr std::uint16_t TextStartedAtLine = 14619;
constexpr std::uint16_t TextOr = 14647;
constexpr std::uint16_t TextArrayLoopNotDirect = 22302;
constexpr std::uint16_t TextRunningModule = 14655;
constexpr std::uint16_t TextRunningRoutine = 14847;
constexpr std::uint16_t TextAccountsLoop = 14631;
constexpr std::uint16_t TextLoopFrom = 12009;
constexpr std::uint16_t TextLoopTo = 12010;

// Stop block bytes used here.
enum : int {
    StopFlagByte = 0,
    StatusByte1 = 2,
    StatusByte2 = 3,
    OutcomeByte = 4,
    PendingTransactionAt = 6,
};

// Runs a text given from outside; with a requested type (in type) the text
// is evaluated as a constant into value instead.
bool RunInterpreterText(TRootObject* owner, const ShortStr& text, ValueBuffer& value, bool keepMessages,
                        ValueType& type);
bool RunInterpreterScript(TRootObject* owner, const ShortStr& text, ValueBuffer& value, ValueType& type);
bool RunModuleDirect(TScriptModule* module);
bool RunRoutineDirect(TScriptModule* module, std::int32_t line, std::int32_t column, TTypedValue* routine);
// Ends a run another part drove: saves the assembled transaction unless
// aborted, updates the outcome byte, frees the pending transaction.
void FinishDirectRun(TScriptContext* module, bool aborted, bool flag);
// Frees the run's pending transaction, if any.
void DisposePendingTransaction(TScriptContext* module);
bool ExecuteStatement(TScriptModule* module);
bool ExecuteStatementCore(TScriptModule* module);
bool ExecuteAssignment(TScriptModule* module);
bool IncDecVariable(TScriptModule* module, const ShortStr& name, bool arrayElement, bool up);
bool ResetModuleSymbols(TScriptModule* module);

// The direct bodies of the statement words of table B.
bool DirectIf(TScriptContext* module, void* block);
bool DirectLoop(TScriptContext* module, void* block);
bool DirectBreak(TScriptContext* module, void* block);
bool DirectNextPass(TScriptContext* module, void* block);
bool DirectNotAllowed(TScriptContext* module, void* block);
bool BreakRequested();
bool NextPassRequested();

// Installs direct execution and its variables as the module base's
// services (done at program start; tests call it after resetting them).
void InstallScriptRunServices();
