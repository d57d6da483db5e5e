// The office, viewer and progress-window built-ins: each reads its
// parameter block and makes one call of the hooks its owners installed.
// Nothing is shown here: the export library and the viewers show their own
// messages, and every failure is a false answer.
#include "script/builtins/office_builtins.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "accounting/typed_value.h"
#include "core/path_names.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/document_operations.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"
#include "script/runtime/text_lines.h"
#include "script/runtime/value_types.h"

TOfficeExportHooks OfficeExportHooks;

namespace {

// Form 91: name, value type, value.
constexpr std::size_t kValueFormSize = 513, kValueTypeAt = 256;
// Form 92: table, column, row (from 1), value type, value.
constexpr std::size_t kCellFormSize = 773, kRowAt = 512, kCellTypeAt = 516;
// Forms 93 and 122: application, template, options.
constexpr std::size_t kThreeTextsSize = 768;
// Forms 103 and 134: two texts; form 124 adds the logical after them.
constexpr std::size_t kTwoTextsSize = 512, kFlagAt = 512, kEventFormSize = 513;
// Form 152: command, text-lines object (nil when not given).
constexpr std::size_t kCommandFormSize = 260, kLinesAt = 256;

// The text of a value the way substitutions keep it: text lines joined
// without a separator, strings as they are, other objects by their type's
// name, everything else as the value's text.
std::string SubstitutionText(const ValueBuffer& value, ValueType type)
{
    if (type == TypeTextLines)
        return TextObjectToPChar(static_cast<TTextVariable*>(value.Object()), "");
    if (IsStringKind(type))
        return value.Text.Str();
    if (IsObjectType(type))
        return ValueTypeName(type).Str();
    ShortStr text;
    ValueToText(value, type, text);
    return text.Str();
}

struct TSubstitutionValue {
    std::string Text;
    ValueType Type = TypeNone;
};

// The value of forms 91 and 92: its type byte, the value right after it.
TSubstitutionValue SubstitutionValueAt(const TBlock& b, std::size_t typeAt)
{
    ValueBuffer value;
    b.GetValue(typeAt + 1, value);
    const auto type = ValueType(b.Byte(typeAt));
    return {SubstitutionText(value, type), type};
}

// The run's set, made and kept in the run state on first use; nil without
// a run state or when none can be made.
TRootObject* RunSubstitutions(TScriptContext* run)
{
    TRunState* state = GetRunState(run);
    if (state == nullptr)
        return nullptr;
    if (GetChartDescription(state) == nullptr && OfficeExportHooks.NewSubstitutions != nullptr)
        SetChartDescription(state, OfficeExportHooks.NewSubstitutions());
    return GetChartDescription(state);
}

// The set the exports take: the run's, without making one.
TRootObject* ExistingSubstitutions(TScriptContext* run) { return GetChartDescription(GetRunState(run)); }

HWND RunOwnerWindow(TScriptContext* run)
{
    TRootObject* owner = run != nullptr ? GetRunOwnerRecord(run) : nullptr;
    return owner != nullptr && ScriptHost.OwnerWindowHandle != nullptr
               ? reinterpret_cast<HWND>(ScriptHost.OwnerWindowHandle(owner))
               : nullptr;
}

std::string FullPath(const ShortStr& text)
{
    ShortStr full;
    ExpandPath(text, full);
    return full.Str();
}

// An empty text stays empty: it means "not given".
std::string FullPathUnlessEmpty(const ShortStr& text) { return text.Empty() ? std::string() : FullPath(text); }

using TOfficeExport = bool (*)(TRootObject*, HWND, const std::string&, const std::string&, const std::string&);

// Forms 93 and 122: application, template, options (the output path first).
bool ExportThroughSet(TScriptContext* run, const TBlock& b, TOfficeExport call, const std::string& templatePath,
                      ValueBuffer& value, ValueType& type)
{
    const std::string options = FullPathUnlessEmpty(b.Text(512));
    const bool done = call != nullptr &&
                      call(ExistingSubstitutions(run), RunOwnerWindow(run), b.Text(0).Str(), templatePath, options);
    return AnswerLogical(value, type, done);
}

}  // namespace

LV_PROCEDURE(ProcClearSubstitutions)
{
    (void)block;
    TRunState* state = GetRunState(run);
    if (state == nullptr)
        return false;
    SetChartDescription(state, nullptr);
    return true;
}

LV_PROCEDURE(ProcAddSubstitution)
{
    TBlock b(block, kValueFormSize);
    TRootObject* set = RunSubstitutions(run);
    if (set == nullptr || OfficeExportHooks.SetValue == nullptr)
        return false;
    const TSubstitutionValue entry = SubstitutionValueAt(b, kValueTypeAt);
    OfficeExportHooks.SetValue(set, b.Text(0).Str(), entry.Text, entry.Type);
    return true;
}

LV_PROCEDURE(ProcAddTableCell)
{
    TBlock b(block, kCellFormSize);
    TRootObject* set = RunSubstitutions(run);
    if (set == nullptr || OfficeExportHooks.SetCell == nullptr)
        return false;
    const TSubstitutionValue entry = SubstitutionValueAt(b, kCellTypeAt);
    // Scripts count rows from 1, the set from 0.
    const std::int32_t row = b.Int(kRowAt);
    OfficeExportHooks.SetCell(set, b.Text(0).Str(), b.Text(256).Str(),
                              row > std::numeric_limits<std::int32_t>::min() ? row - 1 : -1, entry.Text, entry.Type);
    return true;
}

LV_FUNCTION(FnFillTemplate)
{
    TBlock b(block, kThreeTextsSize);
    return ExportThroughSet(run, b, OfficeExportHooks.FillTemplate, FullPath(b.Text(256)), value, type);
}

// An empty template exports one chart.
LV_FUNCTION(FnExportChart)
{
    TBlock b(block, kThreeTextsSize);
    return ExportThroughSet(run, b, OfficeExportHooks.ExportChart, FullPathUnlessEmpty(b.Text(256)), value, type);
}

LV_FUNCTION(FnExportDocument)
{
    TBlock b(block, kTwoTextsSize);
    const ShortStr options(FullPathUnlessEmpty(b.Text(256)));
    const bool done = DocumentOperations.Export != nullptr && DocumentOperations.Export(run, b.Text(0), options);
    return AnswerLogical(value, type, done);
}

LV_FUNCTION(FnFireViewerEvent)
{
    TBlock b(block, kEventFormSize);
    const bool done = DocumentOperations.FireEvent != nullptr &&
                      DocumentOperations.FireEvent(run, b.Byte(kFlagAt) != 0, b.Text(0), b.Text(256));
    return AnswerLogical(value, type, done);
}

LV_FUNCTION(FnViewerCommand)
{
    (void)run;
    TBlock b(block, kCommandFormSize);
    auto* lines = static_cast<TTextVariable*>(b.Pointer(kLinesAt));
    std::vector<std::string> parameters;
    if (lines != nullptr)
        parameters = lines->Lines;
    const bool done = DocumentOperations.ViewerCommand != nullptr &&
                      DocumentOperations.ViewerCommand(b.Text(0), lines != nullptr ? &parameters : nullptr);
    return AnswerLogical(value, type, done);
}

LV_FUNCTION(FnProgressWindow)
{
    TBlock b(block, kTwoTextsSize);
    TProgressWindow* window = GetProgressWindow(GetRunState(run));
    return AnswerLogical(value, type, window != nullptr && ProgressWindowUpdate(window, b.Text(0), b.Text(256)));
}
