// Choosing a blank in a dialog: the blank chooser of the developer's list,
// embedded, whose chosen row ends the dialog instead of opening the blank.
#pragma once

#include <string>

class TBlankChooser;
class TDialog;
class TWindowBase;

struct TBlankChoice {
    std::string Title;
    std::string FileName;
};

// True on OK with a blank row chosen.
bool ChooseBlankInDialog(TWindowBase* owner, const std::string& title, int helpContext, TBlankChoice& choice);

// Called once the dialog is set up (tests drive it from here).
extern void (*BlankSelectShownHook)(TDialog& dialog);
// The dialog's chooser.
TBlankChooser* BlankSelectChooser(TDialog& dialog);
