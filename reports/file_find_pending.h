// What the table views ask of the find-in-files pane of the text editors:
// whether it exists and is idle. Until the editors build that pane there is
// none, so the views keep its command (find in files) disabled.
#pragma once

inline bool FileFindReady() { return false; }
