// The shell's batch compile steps: every entry takes the option word of
// blanks/batch/batch_options.h. Steps over "all" first bring the compiled
// libraries up to date when the option word asks; every step but the
// library ones writes begin and end lines into the compile log (with
// kBatchLogLines) and leaves its counts in BatchTotals.
#pragma once

#include <cstdint>
#include <string>

#include "core/short_str.h"

void CompileBlanks(std::uint16_t options);
// A mask ("*" or "?") compiles the matching blanks of its blank folder,
// another name that one blank.
void CompileBlanks(std::uint16_t options, const ShortStr& path);
// The operations that name a program file: all of them (the program's list
// and the ".TOP" files of the current folder), those of the files matching
// a mask, or those of one file; a name without a folder lies in the
// typical-operations folder.
void CompileTypicalOperations(std::uint16_t options);
void CompileTypicalOperations(std::uint16_t options, const ShortStr& mask);
void BatchCompileTopFile(std::uint16_t options, const ShortStr& file);
void CompileSources(std::uint16_t options);
// The matching sources in the mask's folder and its subfolders.
void CompileSources(std::uint16_t options, const ShortStr& mask);
// One source: its log lines, no totals.
void CompileOneSource(std::uint16_t options, const ShortStr& file);
// Typical operations, blanks and sources in one step.
void CompileAll(std::uint16_t options);
// The compiled libraries of the library folder (and below) matching the
// mask rebuilt from their sources.
void SyncLibraries(std::uint16_t options, const ShortStr& mask);
// The compiled libraries of the library sources the plug-in selects.
void CreateCompiledLibraries(std::uint16_t options, const ShortStr& mask);
// The libraries each compiled program matching the mask uses, as XML
// (root "list", one "lvx" per program with its "library" elements);
// nothing is written when no program matches. False when nothing was
// written.
bool WriteLibraryList(const ShortStr& xmlFile, const ShortStr& programMask);
