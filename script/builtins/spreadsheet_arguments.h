// The arguments of one spreadsheet procedure call with their typed getters:
// input values copied when the call is loaded, and output variables that
// the call writes. A getter asked for a type the argument does not hold
// reports the type mismatch and yields nothing.
#pragma once

#include <cstdint>
#include <string>

#include "core/item_collection.h"
#include "core/root_object.h"
#include "core/value_buffer.h"

class TScriptContext;
class TTypedValue;

class TSheetArgument : public TRootObject {
public:
    ValueType Type = TypeNone;
    ValueBuffer Value;

    // A string, or the joined lines of a text-lines object; nul-terminated,
    // kept for the life of the argument.
    virtual const char* Text(TScriptContext* run);
    // A string expanded to a full path; the empty text stays empty.
    virtual bool Path(TScriptContext* run, std::string& out);
    // A number rounded to 32 bits.
    virtual bool Integer(TScriptContext* run, std::int32_t& out);
    virtual bool Real(TScriptContext* run, double& out);
    virtual bool Logical(TScriptContext* run, bool& out);
    virtual bool Date(TScriptContext* run, DayNumber& out);
    virtual bool Time(TScriptContext* run, DaySeconds& out);
    // A font object.
    virtual void* Object(TScriptContext* run);
    // Output arguments only.
    virtual TTypedValue* Variable() { return nullptr; }

private:
    bool Holds(TScriptContext* run, ValueType wanted);
    std::string textCache_;
    bool textMade_ = false;
};

// An output argument: the script's variable (not owned). Its value getters
// refuse with the compile-severity message 14632.
class TSheetVariableArgument : public TSheetArgument {
public:
    TTypedValue* Target = nullptr;

    const char* Text(TScriptContext* run) override;
    bool Path(TScriptContext* run, std::string& out) override;
    bool Integer(TScriptContext* run, std::int32_t& out) override;
    bool Real(TScriptContext* run, double& out) override;
    bool Logical(TScriptContext* run, bool& out) override;
    bool Date(TScriptContext* run, DayNumber& out) override;
    bool Time(TScriptContext* run, DaySeconds& out) override;
    void* Object(TScriptContext* run) override;
    TTypedValue* Variable() override { return Target; }
};

constexpr std::uint16_t TextOutputUsedAsValue = 14632;

// The argument at a 0-based position; a missing list or position reports
// "invalid argument position" and gives nil.
TSheetArgument* SheetArgumentAt(TScriptContext* run, TItemCollection* list, int position);
// The getters applied to the argument at a position; false (reported) when
// it is missing or of another type.
const char* SheetArgumentText(TScriptContext* run, TItemCollection* list, int position);
bool SheetArgumentPath(TScriptContext* run, TItemCollection* list, int position, std::string& out);
bool SheetArgumentNumber(TScriptContext* run, TItemCollection* list, int position, std::int32_t& out);
bool SheetArgumentReal(TScriptContext* run, TItemCollection* list, int position, double& out);
bool SheetArgumentLogical(TScriptContext* run, TItemCollection* list, int position, bool& out);
bool SheetArgumentDate(TScriptContext* run, TItemCollection* list, int position, DayNumber& out);
bool SheetArgumentTime(TScriptContext* run, TItemCollection* list, int position, DaySeconds& out);
void* SheetArgumentObject(TScriptContext* run, TItemCollection* list, int position);
TTypedValue* SheetArgumentVariable(TScriptContext* run, TItemCollection* list, int position);
