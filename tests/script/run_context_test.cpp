// The run context: temporary objects, the script waiter, descriptors and
// the plug-in's progress window.
#include "script_test_support.h"

#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"

namespace {

// Counts its live instances in a static, so a test can tell who deleted an object without touching
// a pointer that may be gone. The count is shared between tests, so each one that uses it sets
// Alive to 0 before creating anything.
class CountedDocument : public TRootObject {
public:
    static inline int Alive = 0;
    CountedDocument() { ++Alive; }
    ~CountedDocument() noexcept(false) override { --Alive; }
};

}  // namespace

class RunContextTest : public ScriptTest {};

TEST_F(RunContextTest, TemporaryObjects)
{
    TScriptModule* module = Module();
    EXPECT_EQ(LastTemporaryObject(module), nullptr);
    CountedDocument::Alive = 0;
    TRootObject* first = new CountedDocument;
    TRootObject* second = new CountedDocument;
    EXPECT_TRUE(RegisterTemporaryObject(module, first));
    EXPECT_TRUE(RegisterTemporaryObject(module, second));
    EXPECT_EQ(LastTemporaryObject(module), second);
    // Detaching takes the object off the module's list without deleting it. The one registered
    // before it becomes the last again, and the test must now delete the detached one itself.
    DetachTemporaryObject(module, second);
    EXPECT_EQ(LastTemporaryObject(module), first);
    FreeTemporaryObjects(module);
    EXPECT_EQ(LastTemporaryObject(module), nullptr);
    EXPECT_EQ(CountedDocument::Alive, 1);  // only the detached one is left
    EXPECT_FALSE(RegisterTemporaryObject(module, nullptr));
    // A refused registration leaves ownership where it was, so deleting the object below does not
    // free it twice.
    EXPECT_FALSE(RegisterTemporaryObject(nullptr, second));
    delete second;
    EXPECT_EQ(CountedDocument::Alive, 0);
}

namespace {

// Goes up in the OpenWaiter callback and down in the FakeWaiter destructor, so it equals the
// number of waiters open at the moment.
int WaitersOpen = 0;
std::string WaiterText;

class FakeWaiter : public TRootObject {
public:
    ~FakeWaiter() noexcept(false) override { --WaitersOpen; }
};

}  // namespace

TEST_F(RunContextTest, OneScriptWaiter)
{
    // The host callbacks are replaced for this test; ScriptTest::SetUp assigns a new TScriptHost
    // before the next one, so nothing is restored here.
    ScriptHost.OpenWaiter = [](int, int, std::uint32_t flags, const ShortStr& text) -> TRootObject* {
        EXPECT_EQ(flags, 0x200Fu);
        ++WaitersOpen;
        WaiterText = text.Str();
        return new FakeWaiter;
    };
    ScriptHost.SetWaiterText = [](TRootObject*, const ShortStr& text) { WaiterText = text.Str(); };
    ShowScriptWaiter(nullptr, "");  // nothing open: nothing happens
    EXPECT_EQ(WaitersOpen, 0);
    ShowScriptWaiter(nullptr, "one");
    // The second text must not leave two waiters behind: the count stays at 1 and the newest text
    // is the one shown.
    ShowScriptWaiter(nullptr, "two");
    EXPECT_EQ(WaitersOpen, 1);
    EXPECT_EQ(WaiterText, "two");
    // While the script waiter is open, the compile waiter is refused with null. The count of 0
    // after the next call confirms that the refusal opened nothing.
    EXPECT_EQ(OpenCompileWaiter(10, "compile", 0), nullptr);
    ShowScriptWaiter(nullptr, "");
    EXPECT_EQ(WaitersOpen, 0);
    EXPECT_FALSE(ScriptWaiterOpen());
}

TEST_F(RunContextTest, DescriptorsAndHandlerTables)
{
    TFormFieldDescriptor* d = CreateFormFieldDescriptor("SUM", 1, 0, 10, 2, 12, 255);
    ASSERT_NE(d, nullptr);
    ShortStr name;
    GetDescriptorDisplayName(d, name);
    EXPECT_EQ(name.Str(), "SUM");
    // Until a caption is set, the display name is the field's own name; from here on the caption
    // wins.
    AssignHeapStr(d->CaptionText, "Sum of the month");
    GetDescriptorDisplayName(d, name);
    EXPECT_EQ(name.Str(), "Sum of the month");
    // The control lives on the stack, so the descriptor may refer to it but must never delete it.
    // Binding back makes it the owner that GetDescriptorOwner reports; the plain binding clears
    // that owner again.
    TRootObject control;
    BindDescriptorControlBack(d, &control);
    EXPECT_EQ(GetDescriptorOwner(d), &control);
    BindDescriptorControl(d, &control);
    EXPECT_EQ(GetDescriptorOwner(d), nullptr);
    CountedDocument::Alive = 0;
    // The descriptor owns its document. Two are created and one stays alive after the replacement,
    // and disposing the descriptor brings the count to 0.
    SetDescriptorDocument(d, new CountedDocument);
    SetDescriptorDocument(d, new CountedDocument);
    EXPECT_EQ(CountedDocument::Alive, 1);  // the first was freed
    DisposeObject(d);
    EXPECT_EQ(CountedDocument::Alive, 0);

    TScriptModule* module = Module();
    THandlerTable* table = CreateHandlerTable(3, module);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GetHandlerTableModule(table), module);
    SetModuleHandlerTable(module, table);  // the module frees it
}

TEST_F(RunContextTest, TheProgressWindowOfThePlugin)
{
    // The plug-in's window shows the title as its caption and the text.
    const std::string title = Cp("Ход расчёта");
    TProgressWindow* window = CreateProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(ProgressWindowUpdate(window, ShortStr(title), ShortStr(Cp("Счёт 50"))));
    // The window is looked up by its caption, which checks the title and also yields the handle
    // for the control checks below.
    const HWND shown = FindWindowA(nullptr, title.c_str());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(IsWindowVisible(shown));
    char text[64] = {};
    GetDlgItemTextA(shown, 101, text, sizeof text);
    EXPECT_EQ(std::string(text), Cp("Счёт 50"));
    EXPECT_TRUE(ProgressWindowUpdate(window, ShortStr(title), ShortStr("2")));
    GetDlgItemTextA(shown, 101, text, sizeof text);
    // SendMessage returns only after the click has been handled, so the very next update already
    // sees the stop request.
    EXPECT_EQ(std::string(text), "2");
    // Its button asks the run to stop: every later update says so.
    SendMessageA(GetDlgItem(shown, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_FALSE(ProgressWindowUpdate(window, ShortStr(title), ShortStr("3")));
    DisposeObject(window);
    EXPECT_FALSE(IsWindow(shown));

    // A run keeps one window until its state goes.
    TScriptModule* module = Module();
    TProgressWindow* runs = GetProgressWindow(module->RunState);
    ASSERT_NE(runs, nullptr);
    // The second call must return the same pointer. The test does not dispose this window, because
    // it belongs to the run state and goes with the module in TearDown.
    EXPECT_EQ(GetProgressWindow(module->RunState), runs);
    EXPECT_EQ(GetProgressWindow(nullptr), nullptr);
    // Without a window the update still answers true, which a caller reads as permission to go on.
    EXPECT_TRUE(ProgressWindowUpdate(nullptr, "t", "x"));
    EXPECT_NE(ScriptPluginEntry("envWriteToLog"), nullptr);
}
