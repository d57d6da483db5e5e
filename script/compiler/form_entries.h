// What a blank hands the compiler for each of its entries: fields bound to
// variables (with an optional handler routine), formulae, chart elements,
// events and the blank's own library. The compiler turns each into a small
// code block kept by name in the compiled program: fields, charts and
// events in the entries, formulae in the handlers.
#pragma once

#include <cstdint>
#include <vector>

#include "core/short_str.h"

class TObjectVariable;

// The element descriptor of the compiler's PutElementValue and
// GetElementValue; the kind comes first, as for every element descriptor.
struct TElementEntry {
    std::uint8_t Kind = 0;     // ElementField, ElementConstant (formula), ElementChart, ElementEvent, ElementLibrary
    std::uint8_t Type = 0;     // the field's value type
    std::uint8_t Handler = 0;  // ElementHasHandler: a handler routine is named
    std::uint8_t Scope = 0;    // ElementScopeLocal, ElementScopeGlobal, else the code option
    HeapStr Text = nullptr;    // the field's designator, the formula or the event's text
    HeapStr Library = nullptr;
    HeapStr Routine = nullptr;
    // ElementChart: the element's own chart object, which the declared
    // variable is bound to; not owned.
    TObjectVariable* Object = nullptr;
};

// The object an element descriptor carries (none for other kinds).
inline TObjectVariable* ElementEntryObject(const std::uint8_t* descriptor)
{
    return descriptor != nullptr ? reinterpret_cast<const TElementEntry*>(descriptor)->Object : nullptr;
}

constexpr std::uint8_t ElementHasHandler = 2;
constexpr std::uint8_t ElementScopeLocal = 1;
constexpr std::uint8_t ElementScopeGlobal = 2;

// The formula's code is exactly an element of an array with a constant key
// (a!1, a[1]): the run side evaluates it quietly.
constexpr std::uint16_t FormulaConstantElement = 1;
bool IsConstantElementCode(const std::vector<std::uint8_t>& code);
