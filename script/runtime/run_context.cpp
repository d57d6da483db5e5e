// Run state, stop block, temporary objects, script waiter, form-field
// descriptors and the progress window binding.
#include "script/runtime/run_context.h"

#include <windows.h>

#include "outside/lvplug8/lvplug8.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"
#include "accounting/typed_value.h"

// Until a part installs its maker, the matching getter answers nullptr, so callers must be ready
// for that.
TRunStateMakers RunStateMakers;
void (*TellControlItsDescriptor)(TRootObject* control, TFormFieldDescriptor* descriptor) = nullptr;

namespace {

// One pointer for the whole process, not one per context: ShowScriptWaiter ignores its context
// argument, so a nested module's text goes into the same waiter.
TRootObject* ScriptWaiter = nullptr;

// Stores an object the field owns from now on and frees the one it held. A null object just
// empties the field.
template <class T>
void Replace(T*& field, T* object)
{
    // Setting the object that is already there must not free it, or the field would keep a dead
    // pointer.
    if (field != object)
        DisposeObject(field);
    field = object;
}

// Takes the field by reference, so the made object stays in the run state and later calls return
// the same one. The caller only borrows it.
TRootObject* MakeOnDemand(TRootObject*& field, TRootObject* (*maker)())
{
    if (field == nullptr && maker != nullptr)
        field = maker();
    return field;
}

}  // namespace

// The run state owns the objects its setters and getters stored, so a pointer obtained from a
// getter must not be used after this.
TRunState::~TRunState() noexcept(false)
{
    DisposeObject(DefaultTable);
    DisposeObject(ChartDescription);
    DisposeObject(XmlApi);
    DisposeObject(ProgressWindow);
    DisposeObject(ExternalModules);
    DisposeObject(SpreadsheetApi);
    DisposeObject(Variables);
    DisposeHeapStr(LastError);
}

TTypedValue* GetDefaultTable(TRunState* state) { return state ? state->DefaultTable : nullptr; }

// Ownership of the table passes to the run state. Without a state nothing is taken over and the
// table stays the caller's.
void SetDefaultTable(TRunState* state, TTypedValue* table)
{
    if (state != nullptr)
        Replace(state->DefaultTable, table);
}

TRootObject* GetChartDescription(TRunState* state) { return state ? state->ChartDescription : nullptr; }

void SetChartDescription(TRunState* state, TRootObject* description)
{
    if (state != nullptr)
        Replace(state->ChartDescription, description);
}

TRootObject* GetXmlApi(TRunState* state)
{
    return state ? MakeOnDemand(state->XmlApi, RunStateMakers.XmlApi) : nullptr;
}

TProgressWindow* GetProgressWindow(TRunState* state)
{
    if (state == nullptr)
        return nullptr;
    // A failed attempt leaves the field null, so the plug-in is asked again on the next call.
    if (state->ProgressWindow == nullptr)
        state->ProgressWindow = CreateProgressWindow();
    return state->ProgressWindow;
}

// Closes the window through the TProgressWindow destructor. The emptied field lets
// GetProgressWindow open a new one later.
void FreeProgressWindow(TRunState* state)
{
    if (state != nullptr)
        DisposeObject(state->ProgressWindow);
}

TRootObject* GetExternalModules(TRunState* state) { return state ? state->ExternalModules : nullptr; }

// TRunModule::Finish passes nullptr here to close the modules a program left open.
void SetExternalModules(TRunState* state, TRootObject* modules)
{
    if (state != nullptr)
        Replace(state->ExternalModules, modules);
}

TRootObject* GetSpreadsheetApi(TRunState* state)
{
    return state ? MakeOnDemand(state->SpreadsheetApi, RunStateMakers.SpreadsheetApi) : nullptr;
}

TRootObject* GetRunVariables(TRunState* state)
{
    return state ? MakeOnDemand(state->Variables, RunStateMakers.VariableStore) : nullptr;
}

TRootObject* RunVariablesOf(TScriptContext* context)
{
    return context ? GetRunVariables(context->RunState) : nullptr;
}

void GetLastError(TScriptContext* context, ShortStr& out)
{
    // Emptied first, so a missing context or run state reads as no error instead of leaving the
    // caller's old text.
    out = ShortStr();
    if (context != nullptr && context->RunState != nullptr)
        HeapStrToShort(context->RunState->LastError, out);
}

void SetLastError(TScriptContext* context, std::string_view text)
{
    if (context == nullptr || context->RunState == nullptr)
        return;
    // No error is kept as a null string, not as an empty one; longer texts are cut to what a
    // ShortStr can hold.
    if (text.empty())
        DisposeHeapStr(context->RunState->LastError);
    else
        AssignHeapStr(context->RunState->LastError, text.substr(0, ShortStr::MaxLength));
}

std::uint8_t* GetStopBlock(TScriptContext* context) { return context ? context->StopBlock : nullptr; }

// Zeroes all ten bytes, the object pointer in bytes 6 to 9 included. Nothing is freed here.
void ResetStopBlock(TScriptContext* context)
{
    if (context != nullptr && context->StopBlock != nullptr)
        std::memset(context->StopBlock, 0, StopBlockSize);
}

// On true the list owns the object and FreeTemporaryObjects will free it; on false it still
// belongs to the caller.
bool RegisterTemporaryObject(TScriptContext* context, TRootObject* object)
{
    if (context == nullptr || context->TemporaryObjects == nullptr || !IsValidPointer(object))
        return false;
    TTemporaryObjectList* list = context->TemporaryObjects;
    // The insert's success is read from the count: if it has not grown, the object was not taken.
    const std::int32_t before = list->Count;
    list->InsertAt(list->Count, object);
    if (list->Count == before)
        return false;
    list->HasItems = true;
    return true;
}

// HasItems makes the call cheap after statements that registered nothing.
void FreeTemporaryObjects(TScriptContext* context)
{
    if (context == nullptr || context->TemporaryObjects == nullptr || !context->TemporaryObjects->HasItems)
        return;
    context->TemporaryObjects->FreeAllItems();
    context->TemporaryObjects->HasItems = false;
}

TRootObject* LastTemporaryObject(TScriptContext* context)
{
    if (context == nullptr || context->TemporaryObjects == nullptr || !context->TemporaryObjects->HasItems)
        return nullptr;
    TTemporaryObjectList* list = context->TemporaryObjects;
    // HasItems can still be set when DetachTemporaryObject has taken out the last object, so the
    // count is tested as well.
    return list->Count > 0 ? static_cast<TRootObject*>(list->ItemAt(list->Count - 1)) : nullptr;
}

// Takes the object out without freeing it, which hands it to the caller. An object that is not in
// the list is ignored.
void DetachTemporaryObject(TScriptContext* context, TRootObject* object)
{
    if (context == nullptr || context->TemporaryObjects == nullptr)
        return;
    const std::int32_t index = context->TemporaryObjects->FindIndex(object);
    if (index >= 0)
        context->TemporaryObjects->RemoveAt(index);
}

void ShowScriptWaiter(TScriptContext*, const ShortStr& text)
{
    if (text.Empty()) {
        CloseScriptWaiter();
        return;
    }
    // An open waiter is kept and only its text changes. If the host offers no way to set the text,
    // the old one stays.
    if (ScriptWaiter != nullptr) {
        if (ScriptHost.SetWaiterText != nullptr)
            ScriptHost.SetWaiterText(ScriptWaiter, text);
        return;
    }
    if (ScriptHost.OpenWaiter != nullptr)
        ScriptWaiter = ScriptHost.OpenWaiter(0, 0, 0x200F, text);
}

// ScriptWaiterOpen and ShowScriptWaiter rely on DisposeObject clearing the pointer, so that the
// next text opens a new waiter.
void CloseScriptWaiter() { DisposeObject(ScriptWaiter); }

bool ScriptWaiterOpen() { return ScriptWaiter != nullptr; }

// The caller owns the result and must dispose it. It is not stored in ScriptWaiter, so
// ScriptWaiterOpen stays false while it is shown.
TRootObject* OpenCompileWaiter(int count, const ShortStr& text, std::uint32_t flags)
{
    if (ScriptWaiter != nullptr || ScriptHost.OpenWaiter == nullptr)
        return nullptr;
    return ScriptHost.OpenWaiter(0, count, flags, text);
}

// Frees the four texts and the document. The controls and the run context are borrowed and left
// alone.
TFormFieldDescriptor::~TFormFieldDescriptor() noexcept(false)
{
    DisposeObject(Document);
    DisposeHeapStr(CaptionText);
    DisposeHeapStr(RoutineName);
    DisposeHeapStr(LibraryName);
    DisposeHeapStr(Name);
}

TFormFieldDescriptor* CreateFormFieldDescriptor(std::string_view name, std::uint8_t kind, std::uint8_t state,
                                                std::int32_t column, std::int32_t line, std::int32_t width,
                                                std::int32_t length)
{
    auto* descriptor = new (std::nothrow) TFormFieldDescriptor;
    if (descriptor == nullptr)
        return nullptr;
    descriptor->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    // A descriptor is not handed out without its name, since fields are looked up by it.
    if (descriptor->Name == nullptr) {
        DisposeObject(descriptor);
        return nullptr;
    }
    descriptor->ValueKind = kind;
    descriptor->State = state;
    descriptor->Column = column;
    descriptor->Line = line;
    descriptor->Width = width;
    descriptor->Length = length;
    return descriptor;
}

void GetRunDescriptorName(TFormFieldDescriptor* descriptor, ShortStr& out)
{
    out = ShortStr(descriptor ? HeapStrView(descriptor->Name) : std::string_view());
}

// Falls back to the field name when no caption is set; a null descriptor gives an empty text.
void GetDescriptorDisplayName(TFormFieldDescriptor* descriptor, ShortStr& out)
{
    if (descriptor != nullptr && descriptor->CaptionText != nullptr)
        out = ShortStr(HeapStrView(descriptor->CaptionText));
    else
        GetRunDescriptorName(descriptor, out);
}

void SetDescriptorRoutine(TFormFieldDescriptor* descriptor, std::string_view library, std::string_view routine,
                          std::uint16_t flags)
{
    if (descriptor == nullptr)
        return;
    AssignHeapStr(descriptor->LibraryName, library.substr(0, ShortStr::MaxLength));
    AssignHeapStr(descriptor->RoutineName, routine.substr(0, ShortStr::MaxLength));
    descriptor->Flags = flags;
}

void BindDescriptorControl(TFormFieldDescriptor* descriptor, TRootObject* control)
{
    if (descriptor == nullptr)
        return;
    descriptor->Control = control;
    // Clearing the back reference makes GetDescriptorOwner answer nullptr for a control bound this
    // way.
    descriptor->BackControl = nullptr;
}

void BindDescriptorControlBack(TFormFieldDescriptor* descriptor, TRootObject* control)
{
    if (descriptor == nullptr)
        return;
    // Both fields are set before the callback runs, so the control sees a fully bound descriptor.
    descriptor->Control = control;
    descriptor->BackControl = control;
    if (control != nullptr && TellControlItsDescriptor != nullptr)
        TellControlItsDescriptor(control, descriptor);
}

TRootObject* GetDescriptorControl(TFormFieldDescriptor* descriptor) { return descriptor ? descriptor->Control : nullptr; }

TRootObject* GetDescriptorOwner(TFormFieldDescriptor* descriptor)
{
    return descriptor ? descriptor->BackControl : nullptr;
}

// The descriptor owns the document and frees the previous one, unlike its controls and run
// context.
void SetDescriptorDocument(TFormFieldDescriptor* descriptor, TRootObject* document)
{
    if (descriptor != nullptr)
        Replace(descriptor->Document, document);
}

TRootObject* GetDescriptorDocument(TFormFieldDescriptor* descriptor)
{
    return descriptor ? descriptor->Document : nullptr;
}

void SetDescriptorRunContext(TFormFieldDescriptor* descriptor, TScriptContext* context)
{
    if (descriptor != nullptr)
        descriptor->RunContext = context;
}

TScriptContext* GetDescriptorRunContext(TFormFieldDescriptor* descriptor)
{
    return descriptor ? descriptor->RunContext : nullptr;
}

THandlerTable::~THandlerTable() noexcept(false) { DisposeObject(Descriptors); }

THandlerTable* CreateHandlerTable(std::int32_t kind, TScriptContext* module)
{
    auto* table = new (std::nothrow) THandlerTable;
    if (table == nullptr)
        return nullptr;
    table->Kind = kind;
    table->Module = module;
    table->Descriptors = new (std::nothrow) TItemCollection(5, 5);
    // Without its list the table is useless; the return below relies on DisposeObject clearing the
    // pointer to give nullptr.
    if (table->Descriptors == nullptr)
        DisposeObject(table);
    return table;
}

TScriptContext* GetHandlerTableModule(THandlerTable* table) { return table ? table->Module : nullptr; }

TProgressWindow::~TProgressWindow() noexcept(false)
{
    if (Free != nullptr && Handle != 0)
        Free(Handle);
}

// Looks up all three entries before opening anything, so no window is opened that could not be
// updated or freed later.
TProgressWindow* CreateProgressWindow()
{
    auto alloc = reinterpret_cast<TProgressWindow::AllocProc>(ScriptPluginEntry("envProgressWinAlloc"));
    auto free = reinterpret_cast<TProgressWindow::FreeProc>(ScriptPluginEntry("envProgressWinFree"));
    auto update = reinterpret_cast<TProgressWindow::UpdateProc>(ScriptPluginEntry("envProgressWinUpdate"));
    if (alloc == nullptr || free == nullptr || update == nullptr)
        return nullptr;
    const std::uintptr_t handle = alloc();
    if (handle == 0)
        return nullptr;
    auto* window = new (std::nothrow) TProgressWindow;
    if (window == nullptr) {
        // No object exists yet whose destructor would release the plug-in's window, so it is freed
        // by hand.
        free(handle);
        return nullptr;
    }
    window->Alloc = alloc;
    window->Free = free;
    window->Update = update;
    window->Handle = handle;
    return window;
}

// With no window the answer is true, so a script goes on when the plug-in is absent. Otherwise a
// zero from the plug-in means cancel.
bool ProgressWindowUpdate(TProgressWindow* window, const ShortStr& title, const ShortStr& text)
{
    if (window == nullptr || window->Update == nullptr)
        return true;
    // The plug-in takes zero-terminated texts, so these copies must live until the update call
    // returns.
    const std::string titleText = title.Str();
    const std::string bodyText = text.Str();
    std::uintptr_t mainWindow = 0;
    if (ScriptHost.OwnerWindowHandle != nullptr)
        mainWindow = ScriptHost.OwnerWindowHandle(nullptr);
    return window->Update(window->Handle, mainWindow, titleText.c_str(), bodyText.c_str()) != 0;
}

void* ScriptPluginEntry(const char* name)
{
    // Finds only a module that is already loaded and adds no reference to it, so the plug-in must
    // stay loaded while a TProgressWindow holds its entries.
    HMODULE plugin = GetModuleHandleA(LVPLUG8_FILE_NAME);
    if (plugin == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(plugin, name));
}
