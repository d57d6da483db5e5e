// The open and save file dialogs of the program. Whatever the user browses,
// the program's current folder stays as it was; a relative initial name
// counts from the folder the program started in; a file chosen in the
// current folder comes back as its bare name.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "core/list_nodes.h"
#include "core/short_str.h"

class TWindowBase;

// Kinds of RunFileDialog.
enum : int { fdOpenExisting = 1, fdSave = 2, fdOpenOrCreate = 3 };

// The folder relative initial names count from: the start folder, which
// the program sets once it knows it; empty counts from the current folder.
extern ShortStr FileDialogStartFolder;

using FileDialogFunction = BOOL(WINAPI*)(LPOPENFILENAMEA);
// Runs the dialog function and sets the current folder back when the
// dialog changed it; the function's answer.
BOOL KeepCurrentFolder(FileDialogFunction dialog, OPENFILENAMEA& record);
bool OpenFileDialog(OPENFILENAMEA& record);
bool SaveFileDialog(OPENFILENAMEA& record);

// Puts "description, nul, *.extension" at the head of the list: the entry
// added last is shown first. The new head.
TStringNode* AddFileFilter(const ShortStr& description, const ShortStr& extension, TStringNode* list);

// Runs the dialog of the kind over the filters (consumed, also on failure);
// filterIndex and fileName go in and out. True when the user confirmed; any
// kind other than 1, 2 or 3 answers false without a dialog.
bool RunFileDialog(TWindowBase* owner, const ShortStr& title, TStringNode* filters, int& filterIndex, int kind,
                   ShortStr& fileName);
