// Run-state built-ins: the journal's posting filter and the account filter
// switched and read, requisites and definitions tested and stored, the
// script's waiter text.
#pragma once

#include <cstdint>

#include "script/builtins/builtin_bodies.h"

LV_FUNCTION(FnRequisiteExists);
LV_FUNCTION(FnDefinitionExists);
LV_FUNCTION(FnAccountFilterOn);
LV_PROCEDURE(ProcJournalFilterOn);
LV_PROCEDURE(ProcJournalFilterOff);
LV_PROCEDURE(ProcSetRequisite);
LV_PROCEDURE(ProcSetDefinition);
LV_PROCEDURE(ProcWaiterText);
LV_PROCEDURE(ProcAccountFilterOn);
LV_PROCEDURE(ProcAccountFilterOff);
// Runs the compiled program's procedures given by reference, in turn; the
// first that fails fails the call. Only in a run of a compiled program.
LV_PROCEDURE(ProcCallRoutines);
// Shares a library, or variables under the names given, with the texts the
// run evaluates; a name that is not an identifier fails the call.
LV_PROCEDURE(ProcShareNames);
// The name of the entry being evaluated, from the run up through its
// parents; "" when none is.
LV_FUNCTION(FnCurrentEntryName);

constexpr std::uint16_t TextNoPostingFilter = 22146;
constexpr std::uint16_t TextEmptyRequisiteName = 15092;
constexpr std::uint16_t TextEmptyDefinitionName = 15093;
constexpr std::uint16_t TextBadDefinitionType = 15094;
constexpr std::uint16_t TextEmptySharedName = 22189;
constexpr std::uint16_t TextBadSharedNameStart = 22190;
constexpr std::uint16_t TextBadSharedNameChar = 22191;
