// The run context: what a script run carries besides its code. The run
// state (objects built-ins open on demand, the variable store, the last
// error text), the 10-byte stop block, the temporary objects of a
// statement, the one script waiter, the field descriptors of a text form
// and the binding of the plug-in's progress window. The outermost module
// makes the run state and the stop block; nested modules and activations
// share them.
//
// Stop block layout: byte 0 stop flag (set by the stop statement, tested
// after every call); byte 1 set while a form's event handler runs; bytes 2
// to 4 status of direct execution; bytes 6 to 9 an object pointer owned by
// direct execution.
#pragma once

#include <cstdint>
#include <functional>

#include "core/item_collection.h"
#include "core/short_str.h"

class TScriptContext;
class TTypedValue;

constexpr int StopBlockSize = 10;

class TProgressWindow;

class TRunState : public TRootObject {
public:
    TTypedValue* DefaultTable = nullptr;
    TRootObject* ChartDescription = nullptr;
    TRootObject* XmlApi = nullptr;
    TProgressWindow* ProgressWindow = nullptr;
    TRootObject* ExternalModules = nullptr;
    TRootObject* SpreadsheetApi = nullptr;
    TRootObject* Variables = nullptr;
    HeapStr LastError = nullptr;
    // What "*" in an account code stands for while the postings-by-mask
    // scan handles an account (at most 50 characters; empty otherwise).
    ShortStr AccountCodeSubstitution;
    // A typical operation's run runs again while both the dialog mode and
    // run-again are set; its caller runs the operation once more when
    // repeat is set. No built-in sets them yet.
    std::uint8_t DialogMode = 0, RunAgain = 0, Repeat = 0;

    ~TRunState() noexcept(false) override;
};

// Makers of the objects a run opens on demand, installed by the parts that
// own them; nullptr or a failing maker leaves the field empty, and the next
// request tries again.
struct TRunStateMakers {
    TRootObject* (*XmlApi)() = nullptr;
    TRootObject* (*SpreadsheetApi)() = nullptr;
    TRootObject* (*VariableStore)() = nullptr;
};
extern TRunStateMakers RunStateMakers;

TTypedValue* GetDefaultTable(TRunState* state);
void SetDefaultTable(TRunState* state, TTypedValue* table);
TRootObject* GetChartDescription(TRunState* state);
void SetChartDescription(TRunState* state, TRootObject* description);
TRootObject* GetXmlApi(TRunState* state);
TProgressWindow* GetProgressWindow(TRunState* state);
void FreeProgressWindow(TRunState* state);
TRootObject* GetExternalModules(TRunState* state);
void SetExternalModules(TRunState* state, TRootObject* modules);
TRootObject* GetSpreadsheetApi(TRunState* state);
TRootObject* GetRunVariables(TRunState* state);
TRootObject* RunVariablesOf(TScriptContext* context);
void GetLastError(TScriptContext* context, ShortStr& out);
// An empty text clears it.
void SetLastError(TScriptContext* context, std::string_view text);

std::uint8_t* GetStopBlock(TScriptContext* context);
void ResetStopBlock(TScriptContext* context);

// Objects made during a statement; freed after it, at the latest with the
// context.
class TTemporaryObjectList : public TItemCollection {
public:
    bool HasItems = false;
    TTemporaryObjectList() : TItemCollection(5, 5) {}
};

bool RegisterTemporaryObject(TScriptContext* context, TRootObject* object);
void FreeTemporaryObjects(TScriptContext* context);
TRootObject* LastTemporaryObject(TScriptContext* context);
void DetachTemporaryObject(TScriptContext* context, TRootObject* object);

// The one waiter a script may show. An empty text closes it.
void ShowScriptWaiter(TScriptContext* context, const ShortStr& text);
void CloseScriptWaiter();
bool ScriptWaiterOpen();
// A counted waiter, unless the script waiter is open (then nullptr).
TRootObject* OpenCompileWaiter(int count, const ShortStr& text, std::uint32_t flags);

// The descriptor of one field of a text form.
class TFormFieldDescriptor : public TRootObject {
public:
    HeapStr Name = nullptr;
    std::int32_t Column = 0;
    std::int32_t Line = 0;
    std::int32_t FirstLine = 0;
    std::uint8_t ValueKind = 0;
    std::uint8_t State = 0;
    std::int32_t Width = 0;
    std::int32_t Length = 255;
    HeapStr LibraryName = nullptr;
    HeapStr RoutineName = nullptr;
    HeapStr CaptionText = nullptr;
    std::uint16_t Flags = 0;
    TScriptContext* RunContext = nullptr;
    TRootObject* Control = nullptr;
    TRootObject* BackControl = nullptr;
    TRootObject* Document = nullptr;

    ~TFormFieldDescriptor() noexcept(false) override;
};

TFormFieldDescriptor* CreateFormFieldDescriptor(std::string_view name, std::uint8_t kind, std::uint8_t state,
                                                std::int32_t column, std::int32_t line, std::int32_t width,
                                                std::int32_t length);
void GetRunDescriptorName(TFormFieldDescriptor* descriptor, ShortStr& out);
void GetDescriptorDisplayName(TFormFieldDescriptor* descriptor, ShortStr& out);
void SetDescriptorRoutine(TFormFieldDescriptor* descriptor, std::string_view library, std::string_view routine,
                          std::uint16_t flags);
void BindDescriptorControl(TFormFieldDescriptor* descriptor, TRootObject* control);
// Binds with a back-reference: the control learns its descriptor through
// the callback the form part installs.
void BindDescriptorControlBack(TFormFieldDescriptor* descriptor, TRootObject* control);
extern void (*TellControlItsDescriptor)(TRootObject* control, TFormFieldDescriptor* descriptor);
TRootObject* GetDescriptorControl(TFormFieldDescriptor* descriptor);
TRootObject* GetDescriptorOwner(TFormFieldDescriptor* descriptor);
void SetDescriptorDocument(TFormFieldDescriptor* descriptor, TRootObject* document);
TRootObject* GetDescriptorDocument(TFormFieldDescriptor* descriptor);
void SetDescriptorRunContext(TFormFieldDescriptor* descriptor, TScriptContext* context);
TScriptContext* GetDescriptorRunContext(TFormFieldDescriptor* descriptor);

// The form-field table of a run; the form object of the built-ins derives
// from it.
class THandlerTable : public TRootObject {
public:
    std::int32_t Kind = 0;
    TItemCollection* Descriptors = nullptr;
    TScriptContext* Module = nullptr;

    ~THandlerTable() noexcept(false) override;
    virtual bool Operation3() { return true; }
    virtual bool Operation4() { return true; }
    virtual bool Operation5() { return true; }
    virtual void Operation6() {}
};

THandlerTable* CreateHandlerTable(std::int32_t kind, TScriptContext* module);
TScriptContext* GetHandlerTableModule(THandlerTable* table);

// The plug-in's progress window, bound by name.
class TProgressWindow : public TRootObject {
public:
    using AllocProc = std::uintptr_t(__stdcall*)();
    using FreeProc = void(__stdcall*)(std::uintptr_t handle);
    using UpdateProc = int(__stdcall*)(std::uintptr_t handle, std::uintptr_t mainWindow, const char* title,
                                       const char* text);
    AllocProc Alloc = nullptr;
    FreeProc Free = nullptr;
    UpdateProc Update = nullptr;
    std::uintptr_t Handle = 0;

    ~TProgressWindow() noexcept(false) override;
};

// nullptr when an entry is missing or the plug-in gives no window.
TProgressWindow* CreateProgressWindow();
// False when the user asked to cancel.
bool ProgressWindowUpdate(TProgressWindow* window, const ShortStr& title, const ShortStr& text);

// An entry of the loaded environment plug-in, nullptr when the module or the
// entry is missing.
void* ScriptPluginEntry(const char* name);
