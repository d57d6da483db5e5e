// Binding a blank's chart elements to the chart variables of its program.
#include "blanks/code/chart_element_binding.h"

#include "blanks/code/blank_code_exchange.h"
#include "blanks/elements/chart_element.h"
#include "blanks/model/blank_model.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/script_module.h"

namespace {

TChartVariable* ElementChartNamed(TBlankCodeSite& site, std::string_view name)
{
    for (const auto& element : site.Blank().Elements)
        if (ElementIsChart(element.get()) && ChartElementVariable(element.get()) == name)
            return ChartElementChart(element.get());
    return nullptr;
}

}  // namespace

bool BindChartElementVariable(TScriptContext* module, const ShortStr& name, const std::uint8_t* descriptor,
                              bool toElement)
{
    auto* script = dynamic_cast<TScriptModule*>(module);
    TBlankCodeSite* site = BlankCodeSiteOf(module);
    TChartVariable* chart = site != nullptr ? ElementChartNamed(*site, name.View()) : nullptr;
    if (script == nullptr || chart == nullptr)
        return false;
    if (!toElement) {
        // A common chart goes among the globals, which the libraries share.
        const auto* entry = reinterpret_cast<const TElementEntry*>(descriptor);
        const bool common = entry != nullptr && entry->Scope == ElementScopeGlobal;
        TObjectVariable* declared = common ? DeclareGlobalObjectVariable(script, name.View(), TypeChart)
                                           : DeclareObjectVariable(script, name.View(), TypeChart);
        auto* variable = dynamic_cast<TChartVariable*>(declared);
        if (variable == nullptr)
            return false;
        CopyChart(*variable, *chart);
        return true;
    }
    TTypedValue* found = nullptr;
    bool inGlobals = false;
    std::int32_t index = 0;
    if (!FindVariable(script, name.View(), found, inGlobals, index))
        return false;
    auto* variable = dynamic_cast<TChartVariable*>(found);
    if (variable == nullptr)
        return false;
    CopyChart(*chart, *variable);
    return true;
}
