// The hooks of the scripts' office built-ins over the substitution set and
// its exports.
#include "reports/script_office_exports.h"

#include "reports/substitution_exports.h"
#include "reports/substitution_set.h"
#include "script/builtins/office_builtins.h"

namespace {

// Connects the scripts' office built-ins to the substitution set by placing the functions here in
// the shared hook table. The scripts' side holds the set as a plain TRootObject, and SetOf turns
// it back by a run-time check that gives null for a null or foreign object.
TSubstitutionSet* SetOf(TRootObject* object) { return dynamic_cast<TSubstitutionSet*>(object); }

// Ownership passes to the caller, since release gives up the smart pointer.
TRootObject* NewRunSubstitutions() { return NewSubstitutionSet().release(); }

void SetRunValue(TRootObject* set, const std::string& name, const std::string& text, ValueType type)
{
    // An object of another type is passed over without an error.
    if (TSubstitutionSet* own = SetOf(set))
        SetSimpleSubst(*own, name, text, type);
}

void SetRunCell(TRootObject* set, const std::string& table, const std::string& column, int row,
                const std::string& text, ValueType type)
{
    if (TSubstitutionSet* own = SetOf(set))
        SetTableCell(*own, table, column, row, text, type);
}

bool FillRunTemplate(TRootObject* set, HWND owner, const std::string& application, const std::string& templatePath,
                     const std::string& options)
{
    // Options and path change places against the hook's order; both are strings, so the compiler
    // would not notice a mix-up.
    return FillTemplateFromSet(SetOf(set), owner, application, options, templatePath);
}

bool ExportRunChart(TRootObject* set, HWND owner, const std::string& application, const std::string& templatePath,
                    const std::string& options)
{
    return ChartFromSet(SetOf(set), owner, application, options, templatePath);
}

}  // namespace

void InstallScriptOfficeExports()
{
    OfficeExportHooks.NewSubstitutions = &NewRunSubstitutions;
    OfficeExportHooks.SetValue = &SetRunValue;
    OfficeExportHooks.SetCell = &SetRunCell;
    OfficeExportHooks.FillTemplate = &FillRunTemplate;
    OfficeExportHooks.ExportChart = &ExportRunChart;
}
