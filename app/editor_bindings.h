// Fills the document editors' hook table from the shell.
#pragma once

void BindEditorHooks();
