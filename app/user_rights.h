// The menu commands the current user's rights allow: enabled or greyed
// after every log-in.
#pragma once

#include <windows.h>

// On the main window's menu bar and toolbar.
void ApplyUserRights();
// On a menu bar; useServer: the database server is used ([Net] UseServer).
void ApplyUserRightsToMenu(HMENU bar, bool useServer);
