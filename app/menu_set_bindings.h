// The document windows' menu command sets as the lower rooms ask for them.
#pragma once

// The universal editors' sets by their window kind, the positions items of
// an editor's set, and the report windows' sets (the journal's, the
// chart's, the message window's) by their number.
void BindWindowMenuSets();
