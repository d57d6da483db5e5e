// Deleting an account from a script, or merging it into another: the chart
// window's delete with its questions, so the user keeps control of what
// happens to the postings and the opening balance.
#pragma once

#include "script/builtins/builtin_bodies.h"

// True when the account went; every refusal answers false.
LV_FUNCTION(FnDeleteOrMergeAccount);
