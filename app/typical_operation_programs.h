// Typical operations that name a program file: the block is compiled once
// into a compiled program with a field file (".VFX") holding its dialog's
// fields, compiled again when the ".TOP" file or a library it uses is as
// new as either of them, and later runs load the compiled program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "accounting/typical_operations.h"

class TWindowBase;

// The compiled program of the operation's program file (upper case, in the
// compiled-programs folder unless the name has its own folder).
std::string TypicalOpCompiledPath(const TTypicalOperation& operation);
// True when the compiled program or its field file is missing, or not newer
// (to the second) than the ".TOP" file and every library it names; the
// answer given when the compiled program cannot be read.
bool TypicalProgramNeedsCompile(const TTypicalOperation& operation, bool badHeaderAnswer);
// Compiles the block into the compiled program and its field file.
bool CompileTypicalOperation(const TTypicalOperation& operation, std::uint32_t options);
// For the batch: 3 no program file, 2 fresh (when asked to check), 0
// compiled, 1 failed.
int CompileTypicalOperationProgram(const TTypicalOperation& operation, bool checkFresh, std::uint32_t options);
// The compile before a run, when the program is not fresh (an unreadable
// one runs as it is).
bool PrepareTypicalOperationProgram(const TTypicalOperation& operation);

// The loaded program of an operation: its holder owns the program module,
// whose handler table holds the fields read from the field file. A load
// error is shown in a box with the file's name; nullptr then.
class TCompiledProgram;
using TLoadedTypicalOp = std::unique_ptr<TCompiledProgram, void (*)(TCompiledProgram*)>;
TLoadedTypicalOp LoadTypicalOperationProgram(const TTypicalOperation& operation);

// The editor's commands on the operation holding a line (from 1) of a
// ".TOP" file: compile it (only one with a program file) and copy its
// compiled program with the field file and its libraries into a folder the
// user picks.
bool CompileTypicalOperationAtLine(const std::string& file, int line);
bool ExportTypicalOperationProgram(TWindowBase* window, const std::string& file, int line);
