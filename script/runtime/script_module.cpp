// The module base: construction, the 24 operations of the compile-side
// module, RunModule and the accessors.
#include "script/runtime/script_module.h"

#include <cstdlib>
#include <windows.h>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/form_entries.h"
#include "script/runtime/compiled_program.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"

// Implements the script context base with its do-nothing defaults, the concrete module that holds
// source lines, variables and routines, and the functions by which other code reaches a module's
// fields. CreateScriptModule builds a module in two steps, and an outermost module creates the
// global lists and run state that nested modules merely point to. RunModule drives a run: it
// clears messages, stop block and named objects, calls Run, then Finish, and shows errors after a
// failure. Variable access, line execution and blank code are reached through the ScriptServices
// hooks, which may be empty, and each call tests its hook first.
TScriptServices ScriptServices;

namespace {

// The out-of-memory box of variable lists is shown once per program run.
bool VariablesOutOfMemoryShown = false;

// Installed as the overflow handler of variable lists. The box appears once, but the source line
// is replaced on each call, so that every overflow stops the run.
void VariablesOutOfMemory()
{
    if (!VariablesOutOfMemoryShown) {
        ShowErrorBox(nullptr, LoadResString(TextVariablesOutOfMemory).View());
        VariablesOutOfMemoryShown = true;
    }
    // The statement word that stops the run takes the line's place.
    LoadResString(TextStopStatement, SourceLine);
    SourceColumn = 1;
}

// Gives nullptr when memory is short; Construct checks for that after making its lists.
TTypedValueList* NewVariableList()
{
    auto* list = new (std::nothrow) TTypedValueList(5, 5);
    if (list != nullptr)
        list->OnOverflow = VariablesOutOfMemory;
    return list;
}

}  // namespace

TNamedObjectItem::~TNamedObjectItem() noexcept(false)
{
    // The item owns its object unless it is flagged borrowed or kept; either flag alone leaves the
    // object alive.
    if ((Flags & (NamedObjectBorrowed | NamedObjectKept)) == 0)
        DisposeObject(Object);
    DisposeHeapStr(Name);
}

// Each name sits in two lists: Index, searched by text, and ByNumber, where the position equals
// the number. Index owns the items.
TNameTable* TNameTable::Create()
{
    auto* table = new (std::nothrow) TNameTable;
    if (table == nullptr)
        return nullptr;
    table->Index = new (std::nothrow) TSortedPathList(10, 10);
    table->ByNumber = new (std::nothrow) TItemCollection(10, 10);
    // With one list missing the table is unusable. The destructor copes with the half-built table,
    // and the return relies on DisposeObject resetting the pointer.
    if (table->Index == nullptr || table->ByNumber == nullptr)
        DisposeObject(table);
    return table;
}

TNameTable::~TNameTable() noexcept(false)
{
    // Both lists hold the same items, so ByNumber lets go of them first; otherwise they would be
    // freed twice.
    if (ByNumber != nullptr)
        ByNumber->RemoveAll();
    DisposeObject(ByNumber);
    DisposeObject(Index);
}

// Returns the number of a text and adds the text when it is new. Numbers count up from 0: "A",
// "B", "A" give 0, 1, 0. The result is -1 when memory is short.
std::int32_t TNameTable::NumberOf(std::string_view text)
{
    std::int32_t index = 0;
    // A failed search leaves in index the place where the text belongs, which the insertion into
    // Index below uses.
    if (FindText(Index, text, index))
        return static_cast<TNumberedName*>(Index->ItemAt(index))->Number;
    TNumberedName* item = CreateNumberedName(text, ByNumber->Count);
    if (item == nullptr)
        return -1;
    const std::int32_t before = ByNumber->Count;
    ByNumber->InsertAt(ByNumber->Count, item);
    // An unchanged count shows that the list could not take the item, which then has no owner and
    // is freed here.
    if (ByNumber->Count == before) {
        DisposeObject(item);
        return -1;
    }
    Index->InsertAt(index, item);
    return item->Number;
}

// Numbering starts again at 0, so numbers handed out earlier must not be used afterwards. As in
// the destructor, ByNumber is emptied before Index frees the items.
void TNameTable::Reset()
{
    if (ByNumber != nullptr)
        ByNumber->RemoveAll();
    if (Index != nullptr)
        Index->FreeAllItems();
}

// The view points into the table's own string and is valid only until Reset or the table's end.
std::string_view TNameTable::TextOf(std::int32_t number)
{
    auto* item = static_cast<TNumberedName*>(ByNumber->ItemAt(number));
    return item ? HeapStrView(item->Text) : std::string_view();
}

// ---- TScriptContext ---------------------------------------------------------

TScriptContext::TScriptContext() { TemporaryObjects = new (std::nothrow) TTemporaryObjectList; }

// The handler table belongs to the context and goes with it, while RunOwner is only referred to
// and is left alone.
TScriptContext::~TScriptContext() noexcept(false)
{
    DisposeObject(TemporaryObjects);
    DisposeHeapStr(ProgramFileName);
    DisposeHeapStr(SourceFileName);
    DisposeHeapStr(ModuleName);
    DisposeHeapStr(DeclarationName);
    DisposeObject(HandlerTable);
}

void TScriptContext::GetTitle(ShortStr& out) { HeapStrToShort(ModuleName, out); }
std::uint8_t TScriptContext::GetOption(std::uint16_t) { return 0; }

// Stamps the message with the file, line and column being processed at this moment, so it has to
// be called before the source position moves on.
void TScriptContext::AddMessage(TScriptMessage* message)
{
    if (message == nullptr)
        return;
    AssignHeapStr(message->FileText, HeapStrView(SourceFileName));
    message->Column = SourceColumn;
    message->Line = SourceLineNo;
    if (message->Line == 0) {
        const std::string text = std::string(HeapStrView(SourceFileName)) + ";" + std::string(HeapStrView(DeclarationName));
        AssignHeapStr(message->FileText, std::string_view(text).substr(0, ShortStr::MaxLength));
    }
}

// Defaults for contexts that have nothing of their own to do: element access, Run, Prepare and
// Finish succeed without touching their arguments, while reading the named string fails.
bool TScriptContext::ReadNamedStringValue(ValueBuffer&) { return false; }
std::uint8_t TScriptContext::GetKind() { return ModuleKindCompiler; }
bool TScriptContext::PutElementValue(const ShortStr&, const std::uint8_t*, ValueBuffer&, ValueType&) { return true; }
bool TScriptContext::GetElementValue(const ShortStr&, const std::uint8_t*, ValueBuffer&, ValueType&) { return true; }
bool TScriptContext::EvaluateElementText(const ShortStr&, const std::uint8_t*, ValueBuffer&, ValueType&) { return true; }
bool TScriptContext::Run() { return true; }
bool TScriptContext::Prepare() { return true; }
std::uint8_t TScriptContext::GetRunMode() { return RunModeProgram; }
TScriptContext* TScriptContext::GetParent() { return nullptr; }
void TScriptContext::OnNamedObjectAdded(TNamedObjectItem*) {}
bool TScriptContext::Finish() { return true; }
bool TScriptContext::MayShowErrorSource() { return true; }

void TScriptContext::GetPosition(std::int32_t& line, std::int32_t& column)
{
    line = SourceLineNo;
    column = SourceColumn;
}

// Moves to a line and loads its text, so a position saved with GetPosition can be restored. The
// line must fit 16 bits and the column 8 bits, as both are narrowed. The numbers are set even when
// the line cannot be read; the result tells only about the reading.
bool TScriptContext::SetPosition(std::int32_t line, std::int32_t column)
{
    SourceLineNo = static_cast<std::uint16_t>(line);
    const bool ok = ReadLine(SourceLine, ShortStr::MaxLength, 0, line);
    SourceColumn = static_cast<std::uint8_t>(column);
    return ok;
}

bool TScriptContext::ParseFormArguments(std::uint16_t form, void* block)
{
    const TArgumentForm* argumentForm = FormById(form);
    // An unknown form, or one without a constant parser, has nothing to parse; it counts as
    // success and leaves the block untouched.
    if (argumentForm == nullptr || argumentForm->ParseConstants == nullptr)
        return true;
    return argumentForm->ParseConstants(this, block);
}

void TScriptContext::SetNamedText(const ShortStr&, ValueType, const ShortStr&) {}
void TScriptContext::RemoveNamedVariable(const ShortStr&, ValueType) {}
std::int32_t TScriptContext::LineCount() { return 0; }

bool TScriptContext::ReadLine(ShortStr& buffer, int, int, std::int32_t)
{
    buffer = ShortStr();
    return false;
}

bool TScriptContext::AddLine(std::string_view) { return false; }

// ---- TScriptModule ----------------------------------------------------------

TScriptModule* CreateScriptModule(TRootObject* owner, std::string_view name, std::uint8_t kind, TScriptModule* parent)
{
    auto* module = new (std::nothrow) TScriptModule;
    if (module == nullptr)
        return nullptr;
    // Construct may stop halfway; the destructor then cleans up what exists, and the return relies
    // on DisposeObject resetting the pointer.
    if (!module->Construct(owner, name, kind, parent))
        DisposeObject(module);
    return module;
}

// Second step of construction, separate because it can fail. After false the module may only be
// destroyed. The owner and the parent are referred to, not owned.
bool TScriptModule::Construct(TRootObject* owner, std::string_view name, std::uint8_t kind, TScriptModule* parent)
{
    QuietWaiter = false;
    // The base constructor allocates this list but cannot report a failure, so the check is made
    // here.
    if (TemporaryObjects == nullptr)
        return false;
    RunOwner = owner;
    ModuleName = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    if (ModuleName == nullptr)
        return false;
    Kind = kind;
    Parent = parent;
    Initialised = true;
    OwnVariables = NewVariableList();
    OwnRoutines = new (std::nothrow) TRoutineList(5, 5, false);
    SourceLines = new (std::nothrow) TNameList(5, 5);
    if (OwnVariables == nullptr || OwnRoutines == nullptr || SourceLines == nullptr)
        return false;
    // Only the outermost module makes the objects that the whole run shares.
    if (IsOutermost()) {
        CloseScriptWaiter();
        GlobalVariables = NewVariableList();
        ArrayNameList = new (std::nothrow) TSortedNameList(5, 5);
        NameTable = TNameTable::Create();
        GlobalRoutines = new (std::nothrow) TRoutineList(5, 5, true);
        NamedObjects = new (std::nothrow) TNamedObjectList(5, 5);
        OverriddenNames = new (std::nothrow) TTextList(5, 5);
        RunState = new (std::nothrow) TRunState;
        // Allows the out-of-memory box to appear again for the new outermost module.
        VariablesOutOfMemoryShown = false;
        Stopped = false;
        // The trailing parentheses zero the block, so it starts without leftover contents.
        StopBlock = new (std::nothrow) std::uint8_t[StopBlockSize]();
        if (GlobalVariables == nullptr || ArrayNameList == nullptr || NameTable == nullptr ||
            GlobalRoutines == nullptr || NamedObjects == nullptr || OverriddenNames == nullptr ||
            RunState == nullptr || StopBlock == nullptr)
            return false;
    } else {
        // A nested module copies pointers only. Its parent must not be null and must outlive it,
        // because the outermost module frees these objects.
        GlobalVariables = parent->GlobalVariables;
        ArrayNameList = parent->ArrayNameList;
        NamedObjects = parent->NamedObjects;
        NameTable = parent->NameTable;
        GlobalRoutines = parent->GlobalRoutines;
        OverriddenNames = parent->OverriddenNames;
        RunState = parent->RunState;
        StopBlock = parent->StopBlock;
    }
    Running = false;
    LinesContinue = false;
    Spare = false;
    KeepMessages = false;
    return true;
}

TScriptModule::~TScriptModule() noexcept(false)
{
    // The module's own lists go first, since OwnRoutines can hold entries that also stand in
    // GlobalRoutines, which is freed below.
    DisposeObject(SourceLines);
    DisposeObject(OwnVariables);
    DisposeObject(OwnRoutines);
    // A nested module must not free the shared objects, as its callers still use them.
    if (IsOutermost()) {
        DisposeObject(GlobalVariables);
        DisposeObject(ArrayNameList);
        DisposeObject(GlobalRoutines);
        DisposeObject(NameTable);
        DisposeObject(NamedObjects);
        DisposeObject(OverriddenNames);
        DisposeObject(RunState);
        delete[] StopBlock;
        StopBlock = nullptr;
        CloseScriptWaiter();
    }
}

void TScriptModule::GetTitle(ShortStr& out)
{
    // A library is shown under the name in its descriptor; without a descriptor the module name
    // serves.
    if (Kind == ModuleKindLibrary && LibraryDescriptor != nullptr)
        HeapStrToShort(LibraryDescriptor->Name, out);
    else
        HeapStrToShort(ModuleName, out);
}

std::uint8_t TScriptModule::GetOption(std::uint16_t option)
{
    // The question climbs to the module without a parent, so a nested module's own run owner is
    // never asked.
    if (Parent != nullptr)
        return Parent->GetOption(option);
    return ScriptHost.BlankOption != nullptr ? ScriptHost.BlankOption(RunOwner, option) : 0;
}

void TScriptModule::AddMessage(TScriptMessage* message) { TScriptContext::AddMessage(message); }

bool TScriptModule::ReadNamedStringValue(ValueBuffer& value)
{
    if (ScriptServices.AccessVariable == nullptr)
        return false;
    // The type is passed in and out: the variable may turn out to have another kind, and then the
    // read counts as failed.
    ValueType type = TypeString;
    if (!ScriptServices.AccessVariable(this, LoadResString(TextNamedStringVariable), false, false, value, type))
        return false;
    return IsStringKind(type);
}

// A field declared common is shared with the libraries the run calls, as
// its compiled form is: its variable lives among the run's global ones.
bool TScriptModule::DeclareCommonField(const ShortStr& name, ValueType type)
{
    if (GlobalVariables == nullptr)
        return false;
    // An existing variable of that name is enough; it keeps its value and its type, which is not
    // compared with the one asked for.
    if (GlobalVariables->Find(name.View()) != nullptr)
        return true;
    TTypedValue* variable = CreateValueObject(name.View(), type);
    if (variable == nullptr)
        return false;
    const std::int32_t before = GlobalVariables->Count;
    GlobalVariables->AddItem(variable);
    // A changed count shows that the list took the variable and now holds it; otherwise it is
    // freed below.
    if (GlobalVariables->Count != before)
        return true;
    DisposeObject(variable);
    return false;
}

bool TScriptModule::PutElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                                    ValueType& type)
{
    // Column and declaration name are set first, so that AddMessage can point at this element if
    // anything below reports an error.
    SourceColumn = 1;
    AssignHeapStr(DeclarationName, name.View());
    // The first descriptor byte selects the kind of element. A missing descriptor counts as 0, and
    // kinds without a case of their own succeed without doing anything.
    switch (descriptor ? descriptor[0] : 0) {
    case ElementField:
        // A bad name leaves two messages: the exact reason, then the general complaint about the
        // field name. For "1abc" the first one quotes "1".
        if (name.Empty() || !IsIdentifierStart(name[0])) {
            if (name.Empty())
                ReportRuntimeError(this, LoadResString(TextIdentifierEmpty));
            else
                ReportRuntimeError(this, FormatShort1(LoadResString(TextIdentifierBadStart), ShortStr(name.View().substr(0, 1))));
            ReportCompileError(this, LoadResString(TextBadFieldName));
            return false;
        }
        // A global field must exist among the run's global variables before the value is written.
        if (reinterpret_cast<const TElementEntry*>(descriptor)->Scope == ElementScopeGlobal &&
            !DeclareCommonField(name, type))
            return false;
        return ScriptServices.AccessVariable != nullptr &&
               ScriptServices.AccessVariable(this, name, false, true, value, type);
    case ElementChart:
        return ScriptServices.BindChartElement != nullptr &&
               ScriptServices.BindChartElement(this, name, descriptor, false);
    case ElementLibrary:
        return ScriptServices.BindLibraryByName != nullptr && ScriptServices.BindLibraryByName(this, name);
    default:
        return true;
    }
}

bool TScriptModule::GetElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                                    ValueType& type)
{
    switch (descriptor ? descriptor[0] : 0) {
    case ElementField:
        // The type is cleared first, so no type left over from the caller goes into the read.
        type = TypeNone;
        return ScriptServices.AccessVariable != nullptr &&
               ScriptServices.AccessVariable(this, name, false, false, value, type);
    case ElementConstant: {
        // value carries the constant's text in and its result out, so the text is copied before
        // the parser writes to value.
        const ShortStr text = TrimShort(value.Text);
        if (text.Empty()) {
            ReportCompileError(this, LoadResString(TextEmptyElement));
            return false;
        }
        return ParseConstantText(this, text, value, type);
    }
    case ElementChart:
        if (TrimShort(name).Empty()) {
            ReportCompileError(this, LoadResString(TextEmptyElement));
            return false;
        }
        return ScriptServices.BindChartElement != nullptr &&
               ScriptServices.BindChartElement(this, TrimShort(name), descriptor, true);
    default:
        return true;
    }
}

bool TScriptModule::EvaluateElementText(const ShortStr&, const std::uint8_t* descriptor, ValueBuffer& value,
                                        ValueType& type)
{
    // The parser's verdict is dropped: the method answers true in any case, and a caller learns
    // the outcome only from value and type.
    if (descriptor != nullptr && descriptor[0] == ElementConstant)
        ParseConstantText(this, value.Text, value, type);
    return true;
}

// Runs in three steps, blank code in mode 0, the module's lines, then blank code in mode 1. The
// first failure ends the run, so mode 1 is not reached after failing lines.
bool TScriptModule::Run()
{
    // Without a blank code service there is nothing to compile, and the step counts as done. The
    // line runner has no such leniency: without it Run fails.
    auto blank = [this](int mode) {
        return ScriptServices.CompileBlankCode == nullptr || ScriptServices.CompileBlankCode(this, mode);
    };
    if (!blank(0))
        return false;
    if (ScriptServices.RunModuleLines == nullptr || !ScriptServices.RunModuleLines(this))
        return false;
    return blank(1);
}

bool TScriptModule::Prepare()
{
    // Unlike Run, this compiles the blank code in modes 0 and 2 and executes no lines.
    return ScriptServices.CompileBlankCode == nullptr ||
           (ScriptServices.CompileBlankCode(this, 0) && ScriptServices.CompileBlankCode(this, 2));
}

// Closes the waiter, then finishes the default table and the variables. A failure is remembered
// but does not end the loop, so each remaining variable still gets its Finish. A missing default
// table also makes the result false.
bool TScriptModule::Finish()
{
    CloseScriptWaiter();
    TTypedValue* table = GetDefaultTable(RunState);
    bool ok = table != nullptr && table->Finish();
    // GlobalVariables is shared, so finishing a nested module finishes the variables of the whole
    // run as well.
    for (TTypedValueList* list : {OwnVariables, GlobalVariables}) {
        if (list == nullptr)
            continue;
        for (std::int32_t i = 0; i < list->Count; ++i)
            if (!list->At(i)->Finish())
                ok = false;
    }
    return ok;
}

std::int32_t TScriptModule::LineCount() { return SourceLines ? SourceLines->Count : 0; }

bool TScriptModule::ReadLine(ShortStr& buffer, int maxLength, int, std::int32_t lineNo)
{
    buffer = ShortStr();
    if (SourceLines == nullptr || lineNo < 1 || lineNo > SourceLines->Count)
        return false;
    buffer.Assign(SourceLines->At(lineNo - 1)->View(), maxLength);
    return true;
}

bool TScriptModule::AddLine(std::string_view text)
{
    if (SourceLines == nullptr)
        return false;
    TNameItem* item = CreateNameItem(text);
    if (item == nullptr)
        return false;
    const std::int32_t before = SourceLines->Count;
    SourceLines->InsertAt(SourceLines->Count, item);
    // The list did not grow, so the item was not taken and would be lost without this.
    if (SourceLines->Count == before) {
        DisposeObject(item);
        return false;
    }
    return true;
}

// ---- RunModule and the accessors -------------------------------------------

bool RunModule(TScriptContext* module)
{
    if (module == nullptr)
        return false;
    // Comes before everything that can report, because it marks where this run's messages begin;
    // ShowRunErrors looks from there on.
    ClearModuleMessages(module);
    ResetStopBlock(module);
    // Named objects left by an earlier run are released, so the new one starts with none.
    FreeNamedObjects(module);
    // Reseeds on each run, so that random numbers differ from one run to the next.
    std::srand(static_cast<unsigned>(GetTickCount()));
    const bool result = module->Run();
    // Called after a failed run too, so that tables and variables are finished and the waiter is
    // closed before an error window or box appears. Its result does not change that of the run.
    module->Finish();
    if (!result)
        ShowRunErrors(module);
    return result;
}

void GetModuleName(TScriptContext* module, ShortStr& out)
{
    out = ShortStr(module ? HeapStrView(module->ModuleName) : std::string_view());
}

void SetModuleName(TScriptContext* module, std::string_view name)
{
    // Longer names are cut to the longest ShortStr, so that GetModuleName can return them whole.
    if (module != nullptr)
        AssignHeapStr(module->ModuleName, name.substr(0, ShortStr::MaxLength));
}

void GetModuleSourceFile(TScriptContext* module, ShortStr& out)
{
    out = ShortStr(module ? HeapStrView(module->SourceFileName) : std::string_view());
}

void SetModuleSourceFile(TScriptContext* module, std::string_view name)
{
    if (module != nullptr)
        AssignHeapStr(module->SourceFileName, name.substr(0, ShortStr::MaxLength));
}

void GetModuleProgramFile(TScriptContext* module, ShortStr& out)
{
    out = ShortStr(module ? HeapStrView(module->ProgramFileName) : std::string_view());
}

void SetModuleProgramFile(TScriptContext* module, std::string_view name)
{
    if (module != nullptr)
        AssignHeapStr(module->ProgramFileName, name.substr(0, ShortStr::MaxLength));
}

TRootObject* GetRunOwner(TScriptContext* module) { return module ? module->RunOwner : nullptr; }

bool ModuleHelp(TScriptContext* module, std::int16_t context)
{
    // Callers nest only so deep; a cycle cannot hold a help request.
    constexpr int MostCallers = 256;
    // Climbs from the module through its callers to the nearest owner that can show help. Modules
    // without an owner, or with another kind, are passed over. The first suitable owner decides
    // the result, even when it answers false.
    for (int depth = 0; module != nullptr && depth < MostCallers; ++depth, module = module->GetParent())
        if (auto* owner = dynamic_cast<TRunHelpOwner*>(module->RunOwner))
            return owner->ShowRunHelp(context);
    return false;
}

// Returns the former owner, so a caller can put it back later; neither of them is freed.
TRootObject* SetRunOwner(TScriptContext* module, TRootObject* owner)
{
    if (module == nullptr)
        return nullptr;
    TRootObject* previous = module->RunOwner;
    module->RunOwner = owner;
    return previous;
}

// Gives the owner only while its window exists, so that a box such as the one in ShowRunErrors is
// not placed over a window that is gone. Without the host's handle function the answer is nullptr.
TRootObject* GetRunOwnerRecord(TScriptContext* module)
{
    TRootObject* owner = GetRunOwner(module);
    if (owner == nullptr || ScriptHost.OwnerWindowHandle == nullptr || ScriptHost.OwnerWindowHandle(owner) == 0)
        return nullptr;
    return owner;
}

void ModuleNameOrDefault(TScriptContext* module, ShortStr& out)
{
    if (module == nullptr)
        LoadResString(TextNoModuleName, out);
    else
        GetModuleName(module, out);
}

void GetContextCaption(TScriptContext* module, ShortStr& out) { out = module ? module->Caption : ShortStr(); }

THandlerTable* GetModuleHandlerTable(TScriptContext* module) { return module ? module->HandlerTable : nullptr; }

void SetModuleHandlerTable(TScriptContext* module, THandlerTable* table)
{
    // The module's destructor frees the table set here. The former table is not freed, so a caller
    // that replaces one has to fetch it first.
    if (module != nullptr)
        module->HandlerTable = table;
}

TNamedObjectList* GetNamedObjects(TScriptContext* module) { return module ? module->NamedObjects : nullptr; }

void SetNamedObjects(TScriptContext* module, TNamedObjectList* list)
{
    if (module != nullptr)
        module->NamedObjects = list;
}

void FreeNamedObjects(TScriptContext* module)
{
    // Each item's destructor decides about its object: borrowed and kept ones survive, the rest
    // are freed.
    if (module != nullptr && module->NamedObjects != nullptr)
        module->NamedObjects->FreeAllItems();
}

TRunState* GetRunState(TScriptContext* module) { return module ? module->RunState : nullptr; }

void SetRunState(TScriptContext* module, TRunState* state)
{
    if (module != nullptr)
        module->RunState = state;
}

bool IsModuleStopped(TScriptContext* module) { return module != nullptr && module->IsStopped(); }

// Files an object under a name and replaces an earlier entry of that name. After true the list
// owns the object unless the flags say borrowed or kept; after false it still belongs to the
// caller.
bool AddNamedObject(TScriptContext* module, std::string_view name, TRootObject* object, std::uint16_t flags)
{
    if (module == nullptr || module->NamedObjects == nullptr)
        return false;
    // Only a required object is checked; without that flag a null object may be filed.
    if ((flags & NamedObjectRequired) && !IsValidPointer(object))
        return false;
    auto* item = new (std::nothrow) TNamedObjectItem;
    if (item == nullptr)
        return false;
    item->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    // The object is not yet attached to the item, so freeing the item leaves the caller's object
    // alone.
    if (item->Name == nullptr) {
        DisposeObject(item);
        return false;
    }
    item->Flags = flags;
    item->Object = object;
    TNamedObjectList* list = module->NamedObjects;
    std::int32_t index = 0;
    if (FindText(list, name, index))
        list->FreeAt(index);  // a borrowed object is only detached by the item's destructor
    // Searched again because removing the old entry can change the place where the new one
    // belongs.
    FindText(list, name, index);
    const std::int32_t before = list->Count;
    list->InsertAt(index, item);
    if (list->Count == before) {
        item->Flags |= NamedObjectBorrowed;  // the caller keeps its object
        DisposeObject(item);
        return false;
    }
    // Only borrowed objects are announced, and only once the item really stands in the list.
    if (flags & NamedObjectBorrowed)
        module->OnNamedObjectAdded(item);
    return true;
}

// Looks a routine up by name among those the module can see. On failure entry is nullptr.
bool FindRoutine(TScriptModule* module, std::string_view name, TRoutineEntry*& entry, std::int32_t& index)
{
    entry = nullptr;
    index = 0;
    if (module == nullptr || module->OwnRoutines == nullptr)
        return false;
    // The key only points at this string, so it has to live until the last search is done.
    const ShortStr counted(name);
    TRoutineList::Key key{const_cast<HeapStr>(counted.Raw()), 0};
    TRoutineList* list = module->OwnRoutines;
    // In a library, a routine carrying the library's own mask wins over a general one. With mask 4
    // the search tries the name with 4 first and then with 0. Other modules search with 0 only.
    if (module->Kind == ModuleKindLibrary && module->LibraryDescriptor != nullptr) {
        key.Mask = module->LibraryDescriptor->LibraryMask;
        if (list->LocateKey(&key, index)) {
            entry = list->At(index);
            return true;
        }
        key.Mask = 0;
    }
    if (!list->LocateKey(&key, index))
        return false;
    entry = list->At(index);
    return true;
}

void AssignLibraryIndex(TScriptModule* module, TRoutineEntry* entry)
{
    // Index 0 means not yet assigned, so the first module to get here fixes the index and later
    // calls leave it alone. Entries without a library mask are skipped.
    if (module != nullptr && entry != nullptr && module->LibraryDescriptor != nullptr && entry->LibraryMask != 0 &&
        entry->LibraryIndex == 0)
        entry->LibraryIndex = module->LibraryIndex;
}

namespace {

// Adds the global routines that pass the test to the module's own list. The entries themselves are
// shared, not copied. The answer is false only when the module or a list is missing, not when
// nothing matches.
bool InsertVisible(TScriptModule* module, const std::function<bool(TRoutineEntry*)>& visible)
{
    if (module == nullptr || module->GlobalRoutines == nullptr || module->OwnRoutines == nullptr)
        return false;
    for (std::int32_t i = 0; i < module->GlobalRoutines->Count; ++i) {
        TRoutineEntry* entry = module->GlobalRoutines->At(i);
        if (visible(entry))
            module->OwnRoutines->AddItem(entry);
    }
    return true;
}

}  // namespace

bool ForEachLibraryRoutine(TScriptModule* module, std::int16_t library)
{
    if (module == nullptr || module->GlobalRoutines == nullptr || module->OwnRoutines == nullptr)
        return false;
    for (std::int32_t i = 0; i < module->GlobalRoutines->Count; ++i) {
        TRoutineEntry* entry = module->GlobalRoutines->At(i);
        // Entries already in the list are left out, so calling this again for the same library
        // adds nothing twice.
        if (entry->VisibleToLibrary(library) && module->OwnRoutines->FindIndex(entry) < 0)
            module->OwnRoutines->AddItem(entry);
    }
    return true;
}

bool ForEachMaskedRoutine(TScriptModule* module, std::uint32_t mask)
{
    // One common bit is enough: an entry with library mask 6 is visible for mask 2 but not for
    // mask 1, and an entry with mask 0 is never added here.
    return InsertVisible(module, [mask](TRoutineEntry* e) { return (e->LibraryMask & mask) != 0; });
}
