// What the table views ask of the find tools of the text editors: whether
// find in files can start (the control is there and idle). The find tools
// install the query at start-up; without it the views keep their command
// (find in files) disabled.
#pragma once

extern bool (*FileFindReadyQuery)();

inline bool FindInFilesReady() { return FileFindReadyQuery != nullptr && FileFindReadyQuery(); }
