// The document forms' services to the shell while the blanks are not built.
#include "blanks/blank_services.h"

#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/service_pending.h"

void ChooseBlankToFill() { ShowServicePending(); }
void ChooseBlankToInstall() { ShowServicePending(); }
void ChooseBlankArchive() { ShowServicePending(); }
void ChooseBlankListToOpen() { ShowServicePending(); }
void ApplyDbfFolder() {}

uint16_t BatchDefaultOptions() { return kBatchBaseOptions; }

void SplitBatchRequest(const ShortStr& request, uint16_t&, ShortStr& path) { path = TrimShort(request); }

void CompileBlanks(uint16_t) { ShowServicePending(); }
void CompileBlanks(uint16_t, const ShortStr&) { ShowServicePending(); }
void CompileTypicalOperations(uint16_t) { ShowServicePending(); }
void CompileTypicalOperations(uint16_t, const ShortStr&) { ShowServicePending(); }
void CompileSources(uint16_t) { ShowServicePending(); }
void CompileSources(uint16_t, const ShortStr&) { ShowServicePending(); }
void CompileAll(uint16_t) { ShowServicePending(); }
void SyncLibraries(uint16_t, const ShortStr&) { ShowServicePending(); }
void CreateCompiledLibraries(uint16_t, const ShortStr&) { ShowServicePending(); }
