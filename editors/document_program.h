// The script program of a document window by kind (an interpreted module,
// a compiler or a loaded compiled program) and its disposal.
#pragma once

#include <string>

#include "blanks/code/document_program_hooks.h"

class TScriptContext;
class TWindowBase;

// The program runs on behalf of the owner, over the file, named by the
// title. Interpreted modules and compilers take the owner's formulae
// lines; without them, or when the compiled program does not load (an
// error box names the file), the answer is nil.
TScriptContext* CreateDocumentProgram(int kind, TWindowBase* owner, const std::string& title,
                                      const std::string& fileName);
// A loaded compiled program goes with its holder, which owns it.
void DisposeDocumentProgram(TScriptContext*& program);
// Binds both to the blanks' hook table.
void InstallDocumentPrograms();
