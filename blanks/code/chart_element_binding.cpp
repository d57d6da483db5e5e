/*
 * Copies a chart between a blank's element and the module variable of the same name.
 * BindChartElementVariable takes the element's chart from the request, picks the variable list by
 * the entry's scope, and finds or makes the variable there. The copy then runs towards the
 * variable before the code runs and towards the element afterwards.
 */
#include "blanks/code/chart_element_binding.h"

#include "blanks/model/chart_variable.h"
#include "core/res_text.h"
#include "script/compiler/form_entries.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

constexpr std::uint16_t kTextNotAnObject = 22347;

// The answer is always false, so that a caller can report and fail in one return.
bool ReportNotChart(TScriptContext* module, const ShortStr& name)
{
    ShortStr text = name;
    text.Append(' ');
    text.Append(LoadResString(kTextNotAnObject).View());
    ReportRuntimeError(module, text);
    return false;
}

// A common chart lives in the variables the program shares with the
// libraries it calls, so that their event handlers fill it as well; any
// other in the program's own.
TTypedValueList* ChartVariables(TScriptModule& module, const std::uint8_t* descriptor)
{
    const auto& entry = *reinterpret_cast<const TElementEntry*>(descriptor);
    return entry.Scope == ElementScopeGlobal && module.GlobalVariables != nullptr ? module.GlobalVariables
                                                                                  : module.OwnVariables;
}

// The chart variable of the name in the list, made when there is none.
TChartVariable* ChartVariable(TTypedValueList& list, const ShortStr& name, bool make)
{
    TTypedValue* existing = list.Find(name.View());
    // A variable of another type is never replaced: the result is null, as it is for a missing one
    // that may not be made.
    if (existing != nullptr || !make)
        return existing != nullptr && existing->Type == TypeChart ? dynamic_cast<TChartVariable*>(existing) : nullptr;
    TObjectVariable* made = CreateVariableForType(name.View(), TypeChart);
    auto* chart = dynamic_cast<TChartVariable*>(made);
    if (chart == nullptr) {
        DisposeObject(made);
        return nullptr;
    }
    const std::int32_t before = list.Count;
    list.AddItem(chart);
    // An unchanged count means the list did not take the chart, so it is still ours to free.
    if (list.Count == before) {
        DisposeObject(chart);
        return nullptr;
    }
    return chart;
}

}  // namespace

bool BindChartElementVariable(TScriptContext* module, const ShortStr& name, const std::uint8_t* descriptor,
                              bool toElement)
{
    auto* script = dynamic_cast<TScriptModule*>(module);
    auto* element = dynamic_cast<TChartVariable*>(ElementEntryObject(descriptor));
    // These failures return false without reporting an error to the module.
    if (script == nullptr || script->OwnVariables == nullptr || element == nullptr)
        return false;
    // After the run a missing variable is not made; it is reported in the same way as one of the
    // wrong type.
    TChartVariable* variable = ChartVariable(*ChartVariables(*script, descriptor), name, !toElement);
    if (variable == nullptr)
        return ReportNotChart(module, name);
    if (toElement)
        CopyChartContents(*element, *variable);
    else
        CopyChartContents(*variable, *element);
    return true;
}
