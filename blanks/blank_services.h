// What the application shell asks of the document forms (blanks): the blank
// choosers, the DBF work folder, the batch compilation steps, the blank
// lists and the text viewer. Until the blanks are built the choosers and
// batch steps are not available (a notice to the user), the batch options
// have their default value and a batch request is all path.
#pragma once

#include <cstdint>

#include "blanks/list/blank_list_cache.h"
#include "core/short_str.h"

class TWindowBase;

void ChooseBlankToFill();
void ChooseBlankToInstall();
void ChooseBlankArchive();
void ChooseBlankListToOpen();
// The DBF work folder changed (notification 50058).
void ApplyDbfFolder();

// The default option word of the batch steps.
inline constexpr uint16_t kBatchBaseOptions = 0x10F;
uint16_t BatchDefaultOptions();
// Splits a batch request into option words (changing options) and a path.
void SplitBatchRequest(const ShortStr& request, uint16_t& options, ShortStr& path);

void CompileBlanks(uint16_t options);
void CompileBlanks(uint16_t options, const ShortStr& path);
void CompileTypicalOperations(uint16_t options);
void CompileTypicalOperations(uint16_t options, const ShortStr& file);
void CompileSources(uint16_t options);
void CompileSources(uint16_t options, const ShortStr& path);
void CompileAll(uint16_t options);
void SyncLibraries(uint16_t options, const ShortStr& mask);
void CreateCompiledLibraries(uint16_t options, const ShortStr& mask);
