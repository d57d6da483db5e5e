// The chart object's maker, method table, form 150 and function 201.
#include "blanks/code/chart_script_binding.h"

#include <cstring>
#include <vector>

#include "blanks/model/chart_variable.h"
#include "core/res_text.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_tables.h"
#include "script/builtins/compile_arguments.h"
#include "script/runtime/object_variable.h"

namespace {

constexpr int kChartValueForm = 150;
constexpr std::uint16_t kChartValueFormSize = 8;
constexpr std::uint16_t kTextInsertChart = 10295;
// Own method numbers 1 to 7 and their forms: none, 150, a number, a
// number, a text, a text, a number.
constexpr int kMethodForms[kChartMethodCount] = {0, kChartValueForm, 1, 1, 2, 2, 1};

TObjectMethod ChartMethods[kChartMethodCount];
const TObjectMethodTable ChartMethodTable{ChartMethods, kChartMethodCount};

// value [, series]: the series index first in the block (0 when left out),
// then the value as a 32-bit float. A compile writes 0 for a missing
// series, so the code always holds two numbers.
bool FillChartValue(TArgumentSource& s, const TBlock& b)
{
    long double value = 0, series = 0;
    if (!s.Open() || !s.Number(value))
        return false;
    if (s.MoreWithDefault() && !s.Number(series))
        return false;
    b.PutInt(0, RoundToInt32(series));
    const float single = static_cast<float>(value);
    if (std::uint8_t* at = b.At(4, 4))
        std::memcpy(at, &single, 4);
    return s.Close();
}

bool ParseChartValue(TScriptContext* module, void* block)
{
    TConstantArguments source(module);
    return FillChartValue(source, TBlock(block, kChartValueFormSize)) && !source.Failed();
}

bool LoadChartValue(TScriptContext* run, void* block)
{
    TRunArguments source(run);
    return FillChartValue(source, TBlock(block, kChartValueFormSize)) && !source.Failed();
}

bool CompileChartValue(TScriptContext* compiler, TCodeBuffer* code)
{
    std::uint8_t scratch[kChartValueFormSize] = {};
    TCompileArguments source(compiler, code);
    return FillChartValue(source, TBlock(scratch, kChartValueFormSize)) && !source.Failed();
}

bool RegisterChartForms()
{
    TArgumentForm form;
    form.ParseConstants = ParseChartValue;
    form.Compile = CompileChartValue;
    form.Load = LoadChartValue;
    form.BlockSize = kChartValueFormSize;
    if (!RegisterArgumentForm(kChartValueForm, form))
        return false;
    for (int i = 0; i < kChartMethodCount; ++i) {
        if (kMethodForms[i] != 0 && !SetMethodForm(TypeChart, i + 1, kMethodForms[i]))
            return false;
        ChartMethods[i] = TObjectMethod{std::uint16_t(kChartMethodFirstKey + i), MethodForm(TypeChart, i + 1), nullptr};
    }
    return true;
}

// An unnamed chart the run frees with its temporaries.
bool FnInsertChart(TScriptContext* run, void* block, ValueBuffer& value, ValueType& type)
{
    TObjectVariable* object = CreateTemporaryObject(run, block, 0, TypeChart);
    if (object == nullptr)
        return false;
    value.SetObject(object);
    type = TypeChart;
    return true;
}

bool RegisterInsertChart()
{
    return RegisterBuiltin(LoadResString(kTextInsertChart).View(), FnInsertChart, 0, TypeLogical, ChartFunctionId, 0);
}

TObjectVariable* MakeChart(std::string_view name) { return CreateChartVariable(name); }

}  // namespace

void InstallChartObject()
{
    ObjectTypeServices.Make[TypeChart] = MakeChart;
    ObjectTypeServices.Methods[TypeChart] = &ChartMethodTable;
    RegisterChartMethodForms = RegisterChartForms;
    RegisterChartFunction = RegisterInsertChart;
}
