// Argument forms of the built-ins that reach into the running program: the
// names it shares with evaluated texts (46) and the routines it calls by
// name (71).
//
// Block layouts (offsets in bytes):
//   46 single-name flag@0 name@1 (a library's name when the flag is 1)
//      name list@257 (TItemCollection of TSharedName, owned; else none)
//   71 count of routine references@0 (16-bit)
// In the code: 46 a byte 1 and the name, or a byte 0, a 16-bit pair count
// and each pair's name and variable reference; 71 the 16-bit count, then
// each routine's 16-bit number, left in the code for the body.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"

class TCodeBuffer;
class TScriptContext;
class TTypedValue;

// A name shared with the variable it stands for (not owned); Plain says
// that the variable is the run's own, which the list must not free.
class TSharedName : public TRootObject {
public:
    HeapStr Name = nullptr;
    std::uint8_t Plain = 0;
    TTypedValue* Variable = nullptr;
    ~TSharedName() noexcept(false) override { DisposeHeapStr(Name); }
};

constexpr std::uint16_t TextRoutinesNotCompiled = 22265;

bool ParseShareNamesArgs(TScriptContext* module, void* block);
bool CompileShareNamesArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadShareNamesArgs(TScriptContext* run, void* block);
void FreeShareNamesArgs(void* block);
bool ParseCallRoutinesArgs(TScriptContext* module, void* block);
bool CompileCallRoutinesArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadCallRoutinesArgs(TScriptContext* run, void* block);
