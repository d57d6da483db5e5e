// The hook table of document programs, filled by the source tools.
#include "blanks/code/document_program_hooks.h"

TDocumentProgramHooks DocumentProgramHooks;
