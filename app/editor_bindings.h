// Fills the document editors' hook table from the shell.
#pragma once

void BindEditorHooks();
// The outside editor windows' part of it: their menu sets and context
// menu, the plug-in's position commands (also the universal editor's),
// the log view's extension actions and the shortcuts.
void BindTextPaneShell();
