// The module base of the script language. TScriptContext is the common base
// of every module and run-time activation: its 24 virtual operations, in
// slot order, are what the lexer, the messages, the built-ins and the run
// loops ask of whatever runs script code. TScriptModule is the
// compile-side module: source lines, variable and routine lists, the shared
// per-run state of one compilation, and nested library modules that share
// their parent's lists. RunModule drives any module through one run.
//
// Ownership: an outermost module (kind other than 2, or without parent) owns
// every list, its run state and its stop block; a nested module owns only
// its source lines, own variables and own routines and takes the rest from
// its parent, which must outlive it. The run owner is never owned.
#pragma once

#include <cstdint>
#include <string>

#include "core/item_collection.h"
#include "core/short_str.h"
#include "script/runtime/name_items.h"
#include "script/runtime/routine_entry.h"
#include "script/runtime/run_context.h"
#include "accounting/typed_value.h"
#include "script/runtime/value_types.h"

class TScriptMessage;
class TScriptModule;

// Run modes answered by GetRunMode.
enum : std::uint8_t {
    RunModeNone = 0,
    RunModeInterpreter = 1,
    RunModeCompiler = 2,
    RunModeProgram = 3,
};
// Module kinds chosen by creators.
enum : std::uint8_t {
    ModuleKindProgram = 0,
    ModuleKindTextDocument = 1,
    ModuleKindLibrary = 2,
    ModuleKindCompiler = 3,
};
// Kinds of the element descriptors handed to the element operations (the
// descriptor's first byte).
enum : std::uint8_t {
    ElementField = 1,
    ElementConstant = 2,
    ElementChart = 3,
    ElementEvent = 4,
    ElementLibrary = 5,
};

// Text ids used by the module base.
constexpr std::uint16_t TextNoModuleName = 14724;
constexpr std::uint16_t TextNamedStringVariable = 14648;
constexpr std::uint16_t TextVariablesOutOfMemory = 14745;
constexpr std::uint16_t TextStopStatement = 17148;
constexpr std::uint16_t TextEmptyElement = 22226;
constexpr std::uint16_t TextBadFieldName = 22227;

// A named object of a run: flags bit 0 the item must carry an object, bit 1
// it names a library, bit 2 the object is owned elsewhere and only detached,
// never freed; bit 3 the object lives as long as the run (a global) and is
// not freed either.
class TNamedObjectItem : public TRootObject {
public:
    HeapStr Name = nullptr;
    std::uint16_t Flags = 0;
    TRootObject* Object = nullptr;
    ~TNamedObjectItem() noexcept(false) override;
};
enum : std::uint16_t {
    NamedObjectRequired = 1u << 0,
    NamedObjectLibrary = 1u << 1,
    NamedObjectBorrowed = 1u << 2,
    NamedObjectKept = 1u << 3,
};

class TNamedObjectList : public TSortedItemCollection {
public:
    using TSortedItemCollection::TSortedItemCollection;
    ~TNamedObjectList() noexcept(false) override { FreeAllItems(); }
    int CompareKeys(const void* a, const void* b) override { return CompareCountedTexts(a, b); }
    const void* KeyOfItem(void* item) override { return static_cast<TNamedObjectItem*>(item)->Name; }
};

// Texts numbered from 0 in the order of first use; searched by text without
// regard to case ("/" taken as "\").
class TNameTable : public TRootObject {
public:
    TSortedNameList* Index = nullptr;  // items TNumberedName, owned
    TItemCollection* ByNumber = nullptr;  // the same items, not owned
    static TNameTable* Create();
    ~TNameTable() noexcept(false) override;
    // The number of the text, added when new; -1 when memory is short.
    std::int32_t NumberOf(std::string_view text);
    std::string_view TextOf(std::int32_t number);
    // Forgets every numbered text; the numbers start again at 0.
    void Reset();
};

// What the module base asks of the parts built on it; each is installed by
// its part at start-up. A missing service makes the step fail quietly
// (direct execution, variables, libraries) or answer "nothing to do" (the
// blank compile service: no blank owns the run).
struct TScriptServices {
    // Direct execution of the module's own lines.
    bool (*RunModuleLines)(TScriptModule* module) = nullptr;
    // The blank compile service in mode 0, 1 or 2.
    bool (*CompileBlankCode)(TScriptContext* module, int mode) = nullptr;
    // Reads or writes a variable by name (arrayElement: the name is an
    // array's name followed by its key).
    bool (*AccessVariable)(TScriptContext* module, const ShortStr& name, bool arrayElement, bool write,
                           ValueBuffer& value, ValueType& type) = nullptr;
    // Forgets the symbols direct execution made for the module.
    void (*ResetModuleSymbols)(TScriptContext* module) = nullptr;
    // Binds the library named by a source path to the module.
    bool (*ImportLibrary)(TScriptContext* module, const ShortStr& path) = nullptr;
    // Looks the library of a name up and imports it into the module.
    bool (*BindLibraryByName)(TScriptContext* module, const ShortStr& name) = nullptr;
    // Binds the chart object of an element descriptor to a variable.
    bool (*BindChartElement)(TScriptContext* module, const ShortStr& name, const std::uint8_t* descriptor,
                             bool toElement) = nullptr;
};
extern TScriptServices ScriptServices;

class TScriptContext : public TRootObject {
public:
    static constexpr int CaptionLimit = 50;

    ShortStr Caption;
    bool Rounding = false;
    std::int32_t Decimals = 2;
    HeapStr DeclarationName = nullptr;
    HeapStr ModuleName = nullptr;
    HeapStr SourceFileName = nullptr;
    HeapStr ProgramFileName = nullptr;
    TRootObject* RunOwner = nullptr;
    TRunState* RunState = nullptr;
    TTemporaryObjectList* TemporaryObjects = nullptr;
    std::uint8_t* StopBlock = nullptr;
    THandlerTable* HandlerTable = nullptr;
    TNamedObjectList* NamedObjects = nullptr;
    // The entry whose code the module is evaluating; empty when none.
    std::string EvaluatedEntry;

    TScriptContext();
    // 0: frees the temporary objects, the names and the handler table.
    ~TScriptContext() noexcept(false) override;

    // 1 to 23, in slot order.
    virtual void GetTitle(ShortStr& out);
    virtual std::uint8_t GetOption(std::uint16_t option);
    virtual void AddMessage(TScriptMessage* message);
    virtual bool ReadNamedStringValue(ValueBuffer& value);
    virtual std::uint8_t GetKind();
    virtual bool PutElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                                 ValueType& type);
    virtual bool GetElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                                 ValueType& type);
    virtual bool EvaluateElementText(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                                     ValueType& type);
    virtual bool Run();
    virtual bool Prepare();
    virtual std::uint8_t GetRunMode();
    virtual TScriptContext* GetParent();
    virtual void OnNamedObjectAdded(TNamedObjectItem* item);
    virtual bool Finish();
    virtual bool MayShowErrorSource();
    virtual void GetPosition(std::int32_t& line, std::int32_t& column);
    virtual bool SetPosition(std::int32_t line, std::int32_t column);
    virtual bool ParseFormArguments(std::uint16_t form, void* block);
    virtual void SetNamedText(const ShortStr& name, ValueType type, const ShortStr& text);
    virtual void RemoveNamedVariable(const ShortStr& name, ValueType type);
    virtual std::int32_t LineCount();
    virtual bool ReadLine(ShortStr& buffer, int maxLength, int unused, std::int32_t lineNo);
    virtual bool AddLine(std::string_view text);

    // What the lexer and the constant evaluator ask; the compile-side module
    // answers from its fields, run-side contexts have none.
    virtual bool LinesMayContinue() { return false; }
    virtual void SetLinesMayContinue(bool) {}
    virtual bool InConstantDeclaration() { return false; }
    virtual TSortedNameList* ArrayNames() { return nullptr; }
    virtual TTextList* OverriddenBuiltins() { return nullptr; }
    virtual bool IsStopped() { return StopBlock != nullptr && StopBlock[0] != 0; }
};

// Names the entry a module evaluates for as long as the scope lasts; the
// name before it comes back after (evaluations nest).
class TEvaluatedEntryScope {
public:
    TEvaluatedEntryScope(TScriptContext* module, std::string_view entry)
        : module_(module), saved_(module ? module->EvaluatedEntry : std::string())
    {
        if (module_ != nullptr)
            module_->EvaluatedEntry.assign(entry);
    }
    ~TEvaluatedEntryScope()
    {
        if (module_ != nullptr)
            module_->EvaluatedEntry = std::move(saved_);
    }
    TEvaluatedEntryScope(const TEvaluatedEntryScope&) = delete;
    TEvaluatedEntryScope& operator=(const TEvaluatedEntryScope&) = delete;

private:
    TScriptContext* module_;
    std::string saved_;
};

class TScriptModule : public TScriptContext {
public:
    TNameList* SourceLines = nullptr;
    TTypedValueList* OwnVariables = nullptr;
    TTypedValueList* GlobalVariables = nullptr;
    TRoutineList* OwnRoutines = nullptr;
    TRoutineEntry* LibraryDescriptor = nullptr;
    std::uint32_t LibraryIndex = 0;
    std::uint8_t Kind = ModuleKindProgram;
    // The seven flag bytes.
    bool QuietWaiter = false;
    bool Running = false;
    bool LinesContinue = false;
    bool Stopped = false;
    bool Initialised = false;
    bool Spare = false;
    bool KeepMessages = false;
    // Set by the compiler while it reads the value of a named constant.
    bool ConstantDeclaration = false;
    // Set after a direct run: the next run rebuilds the module's routines.
    bool SymbolsChanged = false;
    // A module made for an interpreter text (its waiter has its own level).
    bool InterpreterModule = false;
    TRoutineList* GlobalRoutines = nullptr;
    TNameTable* NameTable = nullptr;
    TScriptModule* Parent = nullptr;
    TSortedNameList* ArrayNameList = nullptr;
    TTextList* OverriddenNames = nullptr;

    ~TScriptModule() noexcept(false) override;

    void GetTitle(ShortStr& out) override;
    std::uint8_t GetOption(std::uint16_t option) override;
    void AddMessage(TScriptMessage* message) override;
    bool ReadNamedStringValue(ValueBuffer& value) override;
    std::uint8_t GetKind() override { return Kind; }
    bool PutElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                         ValueType& type) override;
    bool DeclareCommonField(const ShortStr& name, ValueType type);
    bool GetElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                         ValueType& type) override;
    bool EvaluateElementText(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                             ValueType& type) override;
    bool Run() override;
    bool Prepare() override;
    std::uint8_t GetRunMode() override { return RunModeInterpreter; }
    TScriptContext* GetParent() override { return Parent; }
    bool Finish() override;
    std::int32_t LineCount() override;
    bool ReadLine(ShortStr& buffer, int maxLength, int unused, std::int32_t lineNo) override;
    bool AddLine(std::string_view text) override;

    bool LinesMayContinue() override { return LinesContinue; }
    void SetLinesMayContinue(bool on) override { LinesContinue = on; }
    bool InConstantDeclaration() override { return ConstantDeclaration; }
    TSortedNameList* ArrayNames() override { return ArrayNameList; }
    TTextList* OverriddenBuiltins() override { return OverriddenNames; }
    bool IsStopped() override { return Stopped || TScriptContext::IsStopped(); }

    bool IsOutermost() const { return Kind != ModuleKindLibrary || Parent == nullptr; }

protected:
    friend TScriptModule* CreateScriptModule(TRootObject*, std::string_view, std::uint8_t, TScriptModule*);
    bool Construct(TRootObject* owner, std::string_view name, std::uint8_t kind, TScriptModule* parent);
};

// Makes a module; nullptr when a step fails (what was made is freed).
TScriptModule* CreateScriptModule(TRootObject* owner, std::string_view name, std::uint8_t kind,
                                  TScriptModule* parent);
// One complete run: clear the messages, reset the stop block, drop the named
// objects, seed the random generator, Run, Finish, and show the errors when
// Run failed. Answers Run's result.
bool RunModule(TScriptContext* module);

// Accessors (a missing module gives empty answers).
void GetModuleName(TScriptContext* module, ShortStr& out);
void SetModuleName(TScriptContext* module, std::string_view name);
void GetModuleSourceFile(TScriptContext* module, ShortStr& out);
void SetModuleSourceFile(TScriptContext* module, std::string_view name);
void GetModuleProgramFile(TScriptContext* module, ShortStr& out);
void SetModuleProgramFile(TScriptContext* module, std::string_view name);
TRootObject* GetRunOwner(TScriptContext* module);
TRootObject* SetRunOwner(TScriptContext* module, TRootObject* owner);
// The run owner while its window exists.
TRootObject* GetRunOwnerRecord(TScriptContext* module);
// A run owner with help of its own for the dialogs its script opens (a
// typical operation's input dialog offers the operation's help).
class TRunHelpOwner {
public:
    // True when help was shown for the context.
    virtual bool ShowRunHelp(std::int16_t context) = 0;

protected:
    // Owners are windows, freed as such.
    ~TRunHelpOwner() = default;
};
// The running module's help for a dialog's help context: the run owner's
// of the module or, up the chain, of its callers; true when one took it.
bool ModuleHelp(TScriptContext* module, std::int16_t context);
// The module name, or text 14724 when there is no module.
void ModuleNameOrDefault(TScriptContext* module, ShortStr& out);
void GetContextCaption(TScriptContext* module, ShortStr& out);
THandlerTable* GetModuleHandlerTable(TScriptContext* module);
void SetModuleHandlerTable(TScriptContext* module, THandlerTable* table);
TNamedObjectList* GetNamedObjects(TScriptContext* module);
void SetNamedObjects(TScriptContext* module, TNamedObjectList* list);
void FreeNamedObjects(TScriptContext* module);
TRunState* GetRunState(TScriptContext* module);
void SetRunState(TScriptContext* module, TRunState* state);
bool IsModuleStopped(TScriptContext* module);

bool AddNamedObject(TScriptContext* module, std::string_view name, TRootObject* object, std::uint16_t flags);
bool FindRoutine(TScriptModule* module, std::string_view name, TRoutineEntry*& entry, std::int32_t& index);
void AssignLibraryIndex(TScriptModule* module, TRoutineEntry* entry);
// Inserts into the module's own routines every global routine visible to
// the 16-bit library number: it belongs to that library or to a library
// that imported it.
bool ForEachLibraryRoutine(TScriptModule* module, std::int16_t library);
bool ForEachMaskedRoutine(TScriptModule* module, std::uint32_t mask);
