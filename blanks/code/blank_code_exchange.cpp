/*
 * Moves values between a blank's elements and the variables of a script module.
 * CompileBlankCodeMode finds the blank's site through the module's run owner and walks the
 * elements; the exchange function for each kind builds a TRequest, passes it to the module by
 * phase and gives the context block back to the site. When values are carried, a successful
 * take-back also stores the returned value in the element. Access by name from scripts uses the
 * same site lookup but goes straight to the elements. A TBlankCodeBinding must therefore exist for
 * the owner before the code is compiled or run.
 */
#include "blanks/code/blank_code_exchange.h"

#include <windows.h>

#include <map>

#include "blanks/code/chart_element_binding.h"
#include "blanks/code/data_block.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "core/text_ops.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_module.h"
#include "script/runtime/value_types.h"

namespace {

// The map is a local static, so it is built on the first call, before any binding can use it. It
// holds plain pointers and owns neither owners nor sites.
std::map<TRootObject*, TBlankCodeSite*>& Sites()
{
    static std::map<TRootObject*, TBlankCodeSite*> sites;
    return sites;
}

// One request with the texts it owns.
class TRequest {
public:
    TBlankElementRequest Request;

    TRequest(std::uint8_t kind, ValueType type, std::uint8_t declaration, std::uint8_t access)
    {
        Request.Entry.Kind = kind;
        Request.Entry.Type = type;
        Request.Entry.Handler = declaration;
        // Only 1 and 2 are kept as a scope; any other access value, 3 for example, is stored as 0.
        Request.Entry.Scope = access == 1 || access == 2 ? access : 0;
    }
    // The three entry texts belong to the request and are freed here. The context block and a
    // chart object set in the entry are not, since they belong elsewhere.
    ~TRequest()
    {
        DisposeHeapStr(Request.Entry.Text);
        DisposeHeapStr(Request.Entry.Library);
        DisposeHeapStr(Request.Entry.Routine);
    }
    TRequest(const TRequest&) = delete;
    TRequest& operator=(const TRequest&) = delete;

    // Meant to be called once per request, because the new strings overwrite the pointers without
    // freeing earlier ones. Each text is cut to the length a ShortStr can hold, and an empty
    // library or routine leaves its pointer as it was.
    void SetTexts(std::string_view text, std::string_view library = {}, std::string_view routine = {})
    {
        Request.Entry.Text = NewHeapStr(text.substr(0, ShortStr::MaxLength));
        if (!library.empty())
            Request.Entry.Library = NewHeapStr(library.substr(0, ShortStr::MaxLength));
        if (!routine.empty())
            Request.Entry.Routine = NewHeapStr(routine.substr(0, ShortStr::MaxLength));
    }
    // The module sees the request as raw bytes and reads a TElementEntry at their start, so Entry
    // must stay the first member of TBlankElementRequest. The pointer is good only while this
    // request lives.
    const std::uint8_t* Descriptor() const { return reinterpret_cast<const std::uint8_t*>(&Request); }
};

enum : std::uint8_t { kRequestInput = 1, kRequestOutput = 2, kRequestChart = 3, kRequestEvent = 4, kRequestLibrary = 5 };
enum : std::uint8_t { kDeclarePlain = 1, kDeclareHandler = 2, kDeclareDatabase = 3 };

ValueType InputValueType(const TFieldElement& field)
{
    switch (field.InputType) {
    case kInputNumber: return TypeNumber;
    case kInputDate: return TypeDate;
    case kInputTime: return TypeTime;
    // A function field takes its type from its parameter kind: 1 gives a number, 2 a date and
    // anything else a string.
    case kInputFunction: {
        const int param = FieldParamType(field);
        return param == 1 ? TypeNumber : param == 2 ? TypeDate : TypeString;
    }
    default: return TypeString;
    }
}

// Phase 0 declares, 1 takes back, 2 takes back outputs.
bool Exchange(TScriptContext* module, int phase, const ShortStr& name, TRequest& request, ValueBuffer& value,
              ValueType& type)
{
    if (phase == 0)
        return module->PutElementValue(name, request.Descriptor(), value, type);
    if (phase == 2)
        return module->EvaluateElementText(name, request.Descriptor(), value, type);
    return module->GetElementValue(name, request.Descriptor(), value, type);
}

// Handles one field in any phase. The request describes the field, the module may change the
// value, its type and the context block, and the block and value then go back through the site.
bool ExchangeField(TScriptContext* module, TBlankCodeSite& site, int phase, TFieldElement& field, bool carryValues)
{
    const bool output = field.FieldKind == kFieldOutput;
    const std::uint8_t declaration = output ? kDeclarePlain
        : field.InputType == kInputDbf ? kDeclareDatabase
        : field.InputType == kInputFunction ? kDeclareHandler : kDeclarePlain;
    // An output is declared without a type and with scope 0; an input brings the type of its input
    // kind and its own declaration.
    TRequest request(output ? kRequestOutput : kRequestInput, output ? TypeNone : InputValueType(field), declaration,
                     output ? 0 : std::uint8_t(FieldDecl(field)));
    // Only database and function inputs name a library routine. For other fields the library and
    // function texts are left out even if the model still holds some.
    const bool bound = !output && (field.InputType == kInputDbf || field.InputType == kInputFunction);
    request.SetTexts(field.Source, bound ? std::string_view(field.Library) : std::string_view(),
                     bound ? std::string_view(field.Function) : std::string_view());
    request.Request.Context = site.ContextBlock(field);
    ValueBuffer value;
    ValueType type = request.Request.Entry.Type;
    if (carryValues && !output)
        site.FieldValue(field, value, type);
    // An interpreting module evaluates an output's formula from the text
    // it is handed; the formula is the field's source.
    if (carryValues && output && phase != 0)
        value.SetText(std::string_view(field.Source).substr(0, ShortStr::MaxLength));
    // A field that does not take part is skipped in phases 0 and 1 and counts as a success. Phase
    // 2 still sends its request, but the value that comes back is not stored.
    const bool takesPart = site.FieldTakesPart(field);
    const ShortStr name(std::string_view(field.Source).substr(0, ShortStr::MaxLength));
    bool ok = true;
    if (takesPart || phase == 2)
        ok = Exchange(module, phase, name, request, value, type);
    // Done even when the exchange failed, because the module may have replaced the block and the
    // site must keep the current pointer.
    site.SetContextBlock(field, request.Request.Context);
    if (phase != 0 && ok && carryValues && takesPart)
        StoreFieldValue(site, field, value, type);
    return ok;
}

// A check box is always declared as a logical input under its variable's name. With values
// carried, its present state goes along in every phase.
bool ExchangeCheckbox(TScriptContext* module, TBlankCodeSite& site, int phase, TCheckboxElement& box,
                      bool carryValues)
{
    TRequest request(kRequestInput, TypeLogical, kDeclarePlain, std::uint8_t(box.Declaration()));
    request.SetTexts(box.Variable.Text());
    request.Request.Context = site.ContextBlock(box);
    ValueBuffer value;
    ValueType type = TypeLogical;
    if (carryValues)
        value.SetLogical(site.CheckState(box));
    const ShortStr name(std::string_view(box.Variable.Text()).substr(0, ShortStr::MaxLength));
    const bool ok = Exchange(module, phase, name, request, value, type);
    site.SetContextBlock(box, request.Request.Context);
    // A value of another type is ignored, so the box keeps its state when the code has turned the
    // variable into a number or a text.
    if (phase != 0 && ok && carryValues && type == TypeLogical)
        site.SetCheckState(box, value.Logical());
    return ok;
}

// False for an empty text, a missing path and a directory. A relative name is looked up from the
// current directory of the process.
bool NamesExistingFile(const std::string& text)
{
    if (text.empty())
        return false;
    const DWORD attributes = GetFileAttributesA(text.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// StoredFile serves two purposes: the path of a fixed picture, or the name of a string variable
// that will supply the path. In the second case the image is exchanged as an output, and a
// returned string becomes its file name.
bool ExchangeImage(TScriptContext* module, TBlankCodeSite& site, int phase, TImageElement& image, bool carryValues)
{
    // An image naming a file shows a fixed picture: it has no variable.
    if (image.StoredFile.empty() || NamesExistingFile(image.StoredFile))
        return true;
    TRequest request(kRequestOutput, TypeString, kDeclarePlain, 0);
    request.SetTexts(image.StoredFile);
    request.Request.Context = site.ContextBlock(image);
    ValueBuffer value;
    ValueType type = TypeString;
    const ShortStr name(std::string_view(image.StoredFile).substr(0, ShortStr::MaxLength));
    const bool ok = Exchange(module, phase, name, request, value, type);
    site.SetContextBlock(image, request.Request.Context);
    if (phase != 0 && ok && carryValues && IsStringKind(type))
        ImageSetFileName(image, std::string(value.Text.View()));
    return ok;
}

// A compiled program's entry copies only a chart's data and settings; the
// titles and decimals, which the code reads and sets as properties, go
// along here, so that the element draws what the code gave it.
void CarryChartTitles(TScriptContext* module, const ShortStr& name, TChartVariable& element, bool toVariable)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    // Nothing is copied unless the name leads to a chart variable. The variable found is only
    // borrowed here and is not freed.
    if (!AccessVariableByText(module, name, false, value, type) || type != TypeChart)
        return;
    auto* variable = dynamic_cast<TChartVariable*>(static_cast<TObjectVariable*>(value.Object()));
    if (variable == nullptr)
        return;
    if (toVariable)
        CopyChartContents(*variable, element);
    else
        CopyChartContents(element, *variable);
}

bool ExchangeChart(TScriptContext* module, TBlankCodeSite& site, int phase, TChartElement& chart)
{
    // Charts have no part in phase 2, so they report success without a request.
    if (phase == 2)
        return true;
    TRequest request(kRequestChart, TypeChart, kDeclarePlain, std::uint8_t(chart.Declaration()));
    const std::string variable = ChartElementVariable(&chart);
    request.SetTexts(variable);
    // The code fills the element's own chart through the variable.
    request.Request.Entry.Object = chart.Chart.get();
    request.Request.Context = site.ContextBlock(chart);
    ValueBuffer value;
    ValueType type = TypeChart;
    const ShortStr name(std::string_view(variable).substr(0, ShortStr::MaxLength));
    const bool ok = Exchange(module, phase, name, request, value, type);
    site.SetContextBlock(chart, request.Request.Context);
    // Only a compiled program needs this extra copy. In phase 0 it goes from the element to the
    // variable, in phase 1 from the variable to the element.
    if (ok && module->GetRunMode() == RunModeProgram && chart.Chart)
        CarryChartTitles(module, name, *chart.Chart, phase == 0);
    return ok;
}

bool DeclareEvent(TScriptContext* module, TBlankEvent& event)
{
    TRequest request(kRequestEvent, TypeNone, kDeclareHandler, 0);
    request.SetTexts(event.Name, event.Library, event.Function);
    request.Request.Context = event.CompiledHandler;
    ValueBuffer value;
    ValueType type = TypeNone;
    // The prefix keeps handlers apart from variables of the same name: an event called Open is
    // declared as "_M:Open". CompiledHandlerCall builds the same name when it looks a handler up
    // in the program, so both places must agree.
    ShortStr name("_M:");
    name.Append(std::string_view(event.Name));
    const bool ok = module->PutElementValue(name, request.Descriptor(), value, type);
    // The module may have put a new block in the request; the event takes whatever is there after
    // the call, also after a failure.
    event.SetCompiledCode(request.Request.Context);
    return ok;
}

// The library's name travels as the name of the request, so the entry's own texts are not set.
bool ImportSameNameLibrary(TScriptContext* module, TBlankCodeSite& site)
{
    TRequest request(kRequestLibrary, TypeNone, 0, 0);
    ValueBuffer value;
    ValueType type = TypeNone;
    return module->PutElementValue(SameNameLibraryName(site.BlankFileName()), request.Descriptor(), value, type);
}

// Visits the blank's elements of that variable name; found when one was.
bool AccessByName(TBlankCodeSite& site, std::string_view name, ValueBuffer& value, ValueType& type, bool write)
{
    bool found = false;
    for (auto& element : site.Blank().Elements) {
        if (ElementIsField(element.get())) {
            auto& field = static_cast<TFieldElement&>(*element);
            if (field.Source != name)
                continue;
            if (write) {
                StoreFieldValue(site, field, value, type);
                found = true;
            } else if (field.FieldKind == kFieldInput) {
                site.FieldValue(field, value, type);
                found = true;
            }
        } else if (ElementIsCheckbox(element.get())) {
            auto& box = static_cast<TCheckboxElement&>(*element);
            if (box.Variable.Text() != name)
                continue;
            if (!write) {
                value.Clear();
                value.SetLogical(site.CheckState(box));
                type = TypeLogical;
                // A value that is not logical passes the box by, and found stays as it was.
                found = true;
            } else if (type == TypeLogical) {
                site.SetCheckState(box, value.Logical());
                site.RefreshElement(box);
                found = true;
            }
        } else if (write && ElementIsImage(element.get())) {
            auto& image = static_cast<TImageElement&>(*element);
            if (image.StoredFile != name || !IsStringKind(type))
                continue;
            ImageSetFileName(image, std::string(value.Text.View()));
            site.RefreshElement(image);
            found = true;
        }
    }
    return found;
}

}  // namespace

TBlankCodeBinding::TBlankCodeBinding(TRootObject* owner, TBlankCodeSite& site) : owner_(owner)
{
    // Only the address is kept, so the site has to outlive the binding.
    Sites()[owner] = &site;
}

TBlankCodeBinding::~TBlankCodeBinding() { Sites().erase(owner_); }

TBlankCodeSite* BlankCodeSiteOf(TScriptContext* module)
{
    // Library modules are turned away before the owner is looked up, so code running in a library
    // does not reach the blank's elements this way.
    if (module == nullptr || module->GetKind() == ModuleKindLibrary)
        return nullptr;
    TRootObject* owner = GetRunOwner(module);
    if (owner == nullptr)
        return nullptr;
    const auto found = Sites().find(owner);
    return found != Sites().end() ? found->second : nullptr;
}

bool CompileBlankCodeMode(TScriptContext* module, int phase)
{
    TBlankCodeSite* site = BlankCodeSiteOf(module);
    // A run without a blank has nothing to exchange, which is a success and not an error.
    if (site == nullptr)
        return true;
    const std::uint8_t runMode = module->GetRunMode();
    // The compiler needs the declarations, not the values.
    const bool carryValues = runMode != RunModeCompiler;
    TBlankModel& blank = site->Blank();
    bool ok = true;
    // A compiled program skips the import; other run modes import the library only in phase 0 and
    // only when the blank's option asks for it.
    if (phase == 0 && runMode != RunModeProgram && BlankOption(blank.Header, kBlankOptUseSimilarLib))
        ok = ImportSameNameLibrary(module, *site) && ok;
    for (auto& element : blank.Elements) {
        TBlankElement* e = element.get();
        // The call stands to the left of "&& ok" so that it is made even after an earlier failure.
        // Written the other way round, the first failing element would stop the exchange of all
        // later ones.
        if (ElementIsField(e))
            ok = ExchangeField(module, *site, phase, static_cast<TFieldElement&>(*e), carryValues) && ok;
        else if (ElementIsChart(e))
            ok = ExchangeChart(module, *site, phase, static_cast<TChartElement&>(*e)) && ok;
        else if (ElementIsImage(e))
            ok = ExchangeImage(module, *site, phase, static_cast<TImageElement&>(*e), carryValues) && ok;
        else if (ElementIsCheckbox(e))
            ok = ExchangeCheckbox(module, *site, phase, static_cast<TCheckboxElement&>(*e), carryValues) && ok;
        // Every element is redrawn after the take-back, including those that carry no variable.
        if (phase == 1)
            site->RefreshElement(*e);
    }
    if (phase == 0)
        for (auto& event : blank.Events)
            ok = DeclareEvent(module, *event) && ok;
    return ok;
}

void StoreFieldValue(TBlankCodeSite& site, TFieldElement& field, const ValueBuffer& value, ValueType type)
{
    if (field.FieldKind == kFieldOutput) {
        ShortStr text;
        // A negative DecPlaces is passed on as 255; any other value is passed as it is, so 2
        // formats with 2. The text is then trimmed and stored as a string whatever the type was.
        FormatValueText(value, type, 255, text, field.DecPlaces < 0 ? 255 : field.DecPlaces);
        ValueBuffer shown;
        shown.Text = TrimShort(text);
        site.SetFieldValue(field, shown, TypeString);
    } else {
        site.SetFieldValue(field, value, type);
    }
    site.RefreshElement(field);
}

bool ElementValueOf(TScriptContext* module, std::string_view name, ValueBuffer& value, ValueType& type)
{
    TBlankCodeSite* site = BlankCodeSiteOf(module);
    if (site == nullptr)
        return false;
    // The read goes into local copies, so the caller's value and type stay untouched when no
    // element has the name. The answer is still true in that case, because it only tells that a
    // blank owns the run.
    ValueBuffer found;
    ValueType foundType = type;
    if (AccessByName(*site, name, found, foundType, false)) {
        value = found;
        type = foundType;
    }
    return true;
}

bool SetElementValue(TScriptContext* module, std::string_view name, const ValueBuffer& value, ValueType type)
{
    TBlankCodeSite* site = BlankCodeSiteOf(module);
    if (site == nullptr)
        return false;
    // AccessByName takes a value it may change, so it is given a copy of the constant one.
    ValueBuffer copy = value;
    AccessByName(*site, name, copy, type, true);
    return true;
}

ShortStr SameNameLibraryName(const std::string& blankFile)
{
    // Without a separator find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
    // name. "C:\FORMS\ACT.V2.BLK" becomes "ACT.V2.BLK", loses only its last extension and ends as
    // "BLANKS\ACT.V2.LVL".
    std::string name = blankFile.substr(blankFile.find_last_of("\\/:") + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return ShortStr(std::string_view("BLANKS\\" + name + ".LVL").substr(0, ShortStr::MaxLength));
}

void InstallBlankCodeServices()
{
    ScriptServices.CompileBlankCode = CompileBlankCodeMode;
    ScriptServices.BindChartElement = BindChartElementVariable;
    // Scripts read and set a field by name; no such field answers false.
    ScriptData.BlankFieldValue = [](TScriptContext* module, std::string_view name, ValueBuffer& value,
                                    ValueType& type, bool write) {
        // Unlike ElementValueOf and SetElementValue, this answers false for an unknown name as
        // well, and it works directly on the caller's value and type.
        TBlankCodeSite* site = BlankCodeSiteOf(module);
        return site != nullptr && AccessByName(*site, name, value, type, write);
    };
}
