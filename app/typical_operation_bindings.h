// Binds the typical operations to the shell: their folder, the run-time
// message list, the TipOpANSI option, and the editor's and the find tools'
// look-ups of operations.
#pragma once

void BindTypicalOperations();
