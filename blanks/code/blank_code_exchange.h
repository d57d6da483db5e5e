// The exchange between a filled blank and the script module that runs or
// compiles its code. Before the code runs every element carrying a
// variable is declared to the module with its value, the blank's own
// library is imported and every event handler is declared (phase 0); after
// it has run the variables come back into the elements (phase 1), or only
// the outputs (phase 2). Scripts read and set the blank's fields by name.
//
// The window that shows a blank binds it to its run owner through a
// TBlankCodeSite, which holds what the model does not: the values, the
// check states and the context blocks.
#pragma once

#include <cstdint>
#include <string>

#include "core/short_str.h"
#include "core/value_buffer.h"
#include "script/compiler/form_entries.h"

class TBlankElement;
class TBlankModel;
class TCheckboxElement;
class TFieldElement;
class TRootObject;
class TScriptContext;
struct TDataBlock;

class TBlankCodeSite {
public:
    virtual ~TBlankCodeSite() = default;
    virtual TBlankModel& Blank() = 0;
    virtual std::string BlankFileName() = 0;
    // An input field's value after its cell editor has committed.
    virtual void FieldValue(TFieldElement& field, ValueBuffer& value, ValueType& type) = 0;
    virtual void SetFieldValue(TFieldElement& field, const ValueBuffer& value, ValueType type) = 0;
    // No value was assigned to it from outside and it is no output copy.
    virtual bool FieldTakesPart(const TFieldElement&) { return true; }
    virtual bool CheckState(const TCheckboxElement& box) = 0;
    virtual void SetCheckState(TCheckboxElement& box, bool checked) = 0;
    // Not owned by the model: the site keeps each element's block.
    virtual TDataBlock* ContextBlock(const TBlankElement&) { return nullptr; }
    virtual void SetContextBlock(TBlankElement&, TDataBlock*) {}
    virtual void RefreshElement(TBlankElement&) {}
};

// Binds a site to a run owner for the binding's life.
class TBlankCodeBinding {
public:
    TBlankCodeBinding(TRootObject* owner, TBlankCodeSite& site);
    ~TBlankCodeBinding();
    TBlankCodeBinding(const TBlankCodeBinding&) = delete;
    TBlankCodeBinding& operator=(const TBlankCodeBinding&) = delete;

private:
    TRootObject* owner_;
};

// The site of the module's run owner; nullptr for a library module or a
// run no blank owns.
TBlankCodeSite* BlankCodeSiteOf(TScriptContext* module);

// What the module is handed for one element: the compiler's entry first,
// then the context block, which the module may replace.
struct TBlankElementRequest {
    TElementEntry Entry;
    TDataBlock* Context = nullptr;
};

// Phases 0 (declare), 1 (take all back), 2 (take back outputs); true when
// every request succeeded, and when no blank owns the run.
bool CompileBlankCodeMode(TScriptContext* module, int phase);
inline bool CompileBlankCode(TScriptContext* module) { return CompileBlankCodeMode(module, 0); }
inline bool CompileBlankCodeNoLib(TScriptContext* module) { return CompileBlankCodeMode(module, 1); }
inline bool CompileBlankCodeRead(TScriptContext* module) { return CompileBlankCodeMode(module, 2); }

// Output fields take the value as its text in the field's decimals;
// input fields take it as it is.
void StoreFieldValue(TBlankCodeSite& site, TFieldElement& field, const ValueBuffer& value, ValueType type);

// By variable name, case-sensitive: input fields and check boxes give their
// value; fields, check boxes and images (a string: the file shown) take
// one. False only when no blank owns the run.
bool ElementValueOf(TScriptContext* module, std::string_view name, ValueBuffer& value, ValueType& type);
bool SetElementValue(TScriptContext* module, std::string_view name, const ValueBuffer& value, ValueType type);

// The name of the blank's own library: "BLANKS\" and the file's name part
// with the extension "LVL".
ShortStr SameNameLibraryName(const std::string& blankFile);

// Installs the exchange and the field access for scripts.
void InstallBlankCodeServices();
