// Taking the chart of accounts, the opening balances and (for the journal
// window) the journal over from another database folder: the folder, the
// merge mode, then the merge of accounting/journal_merge.h.
#pragma once

#include "core/short_str.h"

// The folder of the database chosen for the merge (the chooser starts at
// the current one); false when none or the current one was chosen. Tests
// answer it.
extern bool (*ChooseMergeFolder)(ShortStr& folder);

void MergeOtherDatabaseCommand(bool withJournal);
