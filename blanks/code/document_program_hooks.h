// The script programs of document windows (filled blanks): the factory
// lives with the source tools above the blanks and is bound at start-up.
#pragma once

#include <string>

class TScriptContext;
class TWindowBase;

// What a document window's program is.
enum : int {
    kProgramInterpreted = 1,  // a script module with the window's lines compiled in
    kProgramCompiler = 2,     // a compiler over the window's lines
    kProgramCompiled = 3,     // the compiled program file of the document's file
};

struct TDocumentProgramHooks {
    // The program of that kind for the owner window, titled, over the
    // document's file; nil on failure (a failed load has said why).
    TScriptContext* (*Create)(int kind, TWindowBase* owner, const std::string& title,
                              const std::string& fileName) = nullptr;
    // Frees what Create made and clears the pointer.
    void (*Dispose)(TScriptContext*& program) = nullptr;
};
extern TDocumentProgramHooks DocumentProgramHooks;
