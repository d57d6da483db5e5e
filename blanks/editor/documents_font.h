// The documents font (the standard font "Docs" every blank and text editor
// shows its text in), chosen by the user from the blank editor's menu.
#pragma once

// The font dialog over it, fixed-pitch fonts only when the program's
// options ask; a confirmed choice makes the font anew and tells every
// window. True then.
bool ChooseDocumentsFont();
