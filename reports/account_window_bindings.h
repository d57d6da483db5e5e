// Connects the account windows to the services below them that wait for
// them: the account fields' chooser and lookup, and the shell's openers.
#pragma once

void BindAccountWindows();
