// The service slots of the window framework and the script run time that the
// application shell fills in once the plug-in is bound and the main window
// exists.
#pragma once

void BindFrameworkServices();
