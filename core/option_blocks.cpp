#include "core/option_blocks.h"

namespace {

// The blocks of a program without the shell: the defaults.
TProgramOptions DefaultProgram;
TJournalOptions DefaultJournal;
TPeriodOptions DefaultPeriods;
TNumberFormatOptions DefaultNumberFormat;

}  // namespace

TOptionBlocks OptionBlocks = {&DefaultProgram, &DefaultJournal, &DefaultPeriods, &DefaultNumberFormat};

void BindOptionBlocks(const TOptionBlocks& blocks) { OptionBlocks = blocks; }
