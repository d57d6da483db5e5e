// Batch compilation of blanks: one blank file through a compile-only view
// frame, the blanks of a mask in one blank folder, and the blanks of the
// global blank list (all, or those of a chooser section).
#pragma once

#include <cstdint>
#include <string>

#include "blanks/batch/batch_run.h"

// One blank by name (found through the blank folders): nothing to compile
// when its header does not ask for the compiler, up to date with MINIMAL
// when its compiled program is, else compiled; a blank that is missing or
// cannot be read fails. title: the blank's title (its name without one).
TBatchOutcome CompileBlankItem(std::uint16_t options, const std::string& name, std::string& title);
// The blank compiled by a compile-only view frame; true when it compiled.
bool CompileBlankInFrame(const std::string& path, std::uint32_t compileOptions);

// Walks of the global blank list (with a section filter, only the blanks of
// that section and below it; nil: all) with their own log lines; the
// blanks without code are only looked at. No counts when the list cannot
// be had.
TBatchCounts WalkBlankList(std::uint16_t options, const std::string* section);
// The blank files matching the mask in the first blank folder that the
// mask resolves to (no subfolders); no summary box.
TBatchCounts WalkBlankMask(std::uint16_t options, const std::string& mask);
// One blank file as a walk of one item that never asks.
TBatchCounts WalkOneBlank(std::uint16_t options, const std::string& file);

// The blank chooser's compile command: the blanks of the section (empty:
// all) as a step of its own.
void CompileChooserBlanks(std::uint16_t options, const std::string& section);
