// The object-variable classes of the built-ins' own object types on the run
// time's object base: the text file object (value type 13) around a text
// file, the font object (value type 18) with its cleared character set, and
// the constructor functions that hand out a new text file object; the
// accounting objects (transactions, postings, accounts, filters) of their
// own files are installed with them.
#pragma once

#include "script/builtins/builtin_bodies.h"
#include "script/builtins/text_file.h"
#include "script/runtime/object_variable.h"

class TTextFileVariable : public TObjectVariable {
public:
    TTextFile File;

    // Block of form 21: the name and the encoding; mode read, create or append.
    bool Load(TScriptContext* run, void* block, int mode) override;
    // A temporary is taken over; a closed file copies as closed; an open
    // file of another object cannot be shared.
    bool Assign(TObjectVariable* other) override;
    bool Adopt(TObjectVariable* other) override;
    bool Equals(TObjectVariable* other) override;
};

class TFontVariable : public TObjectVariable {
public:
    bool RegisterProperties() override;
    bool Clear() override;
};

// Installs the makers and method tables of these types; the method forms
// must be registered first.
bool InstallObjectClasses();

LV_FUNCTION(FnOpenTextFileRead);
LV_FUNCTION(FnOpenTextFileCreate);
LV_FUNCTION(FnOpenTextFileAppend);
