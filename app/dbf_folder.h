// The DBF work folder as the script tables see it: the program's answers to
// the script database (the folder setting, the guillemet rule) and the
// handler of the folder setting's change.
#pragma once

// Binds the script database to the program's settings.
void BindScriptTableHost();
// Notification 50058: a missing folder is offered for creation (22188),
// then the script database follows the setting.
void DbfFolderChanged();
