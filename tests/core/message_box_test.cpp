// ShowMessageBox and the stock boxes: style from the flag word, titles by
// kind, owner caption or application name, and the answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/message_box.h"
#include "core/res_text.h"
#include "tests/core/cp1251.h"

namespace {

// Puts a recorder in place of the system message box, so the tests can check parent, text, title
// and style without a dialog opening. A test sets the answer, calls a box routine and then reads
// the record, which holds only the latest call. The fixture swaps two globals, the box function
// and the window services, and puts both back afterwards. Services start out empty; tests about
// owners and application names install fake ones first.
struct RecordedBox {
    HWND parent = nullptr;
    std::string text;
    std::string title;
    UINT style = 0;
    int calls = 0;
};
RecordedBox LastBox;
// Set this before the call under test; SetUp puts it back to IDOK.
int NextAnswer = IDOK;

// Copies the strings, since the pointers need not outlive the call, and stores null as empty text.
// The signature and WINAPI must match the function pointer it is assigned to.
int WINAPI RecordBox(HWND parent, LPCSTR text, LPCSTR title, UINT style)
{
    LastBox.parent = parent;
    LastBox.text = text ? text : "";
    LastBox.title = title ? title : "";
    LastBox.style = style;
    ++LastBox.calls;
    return NextAnswer;
}

// A stand-in window object: the framework maps window objects to handles.
struct FakeWindow : TRootObject {
    HWND handle = nullptr;
};
// Compared by address when a box is shown, so a test may set it after UseFramework.
FakeWindow* MainWindowObject = nullptr;

class MessageBoxTest : public ::testing::Test {
protected:
    // Saves both globals before replacing them, and clears the record so that nothing from an
    // earlier test can satisfy a check.
    void SetUp() override
    {
        InitLocaleModule();
        savedFunction = BoxFunction;
        savedServices = BoxWindows;
        BoxFunction = &RecordBox;
        BoxWindows = BoxWindowServices{};
        LastBox = RecordedBox{};
        NextAnswer = IDOK;
    }
    // Destroys the window only if the test still owns one; a test that destroys it earlier must
    // set the member to null.
    void TearDown() override
    {
        BoxFunction = savedFunction;
        BoxWindows = savedServices;
        MainWindowObject = nullptr;
        if (window)
            DestroyWindow(window);
    }

    // A real window whose caption the box can borrow.
    HWND MakeWindow(const char* caption)
    {
        // STATIC is a system class, so nothing has to be registered, and without WS_VISIBLE the
        // window stays hidden. The member holds one handle, so a test should call this only once.
        window = CreateWindowA("STATIC", caption, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        return window;
    }
    void UseFramework()
    {
        // The cast is unchecked: every owner passed while these services are installed must be a
        // FakeWindow.
        BoxWindows.WindowHandleOf = [](TRootObject* w) { return static_cast<FakeWindow*>(w)->handle; };
        BoxWindows.IsMainWindowObject = [](TRootObject* w) { return w == MainWindowObject; };
        BoxWindows.MainWindowHandle = []() -> HWND { return nullptr; };
        BoxWindows.ApplicationName = []() { return std::string("Ledvik test"); };
    }

    MessageBoxFunction savedFunction = nullptr;
    BoxWindowServices savedServices;
    HWND window = nullptr;
};

}  // namespace

TEST_F(MessageBoxTest, FlagWordGivesIconButtonsAndKindTitle)
{
    struct Case { std::uint16_t flags; UINT style; const char* title; };
    // The title follows the icon kind, not the buttons: BoxError gives the same title with
    // OK/Cancel and with Retry/Cancel.
    const Case cases[] = {
        {BoxWarning | BoxOk, MB_ICONEXCLAMATION | MB_OK, "Предупреждение"},
        {BoxError | BoxOkCancel, MB_ICONHAND | MB_OKCANCEL, "Ошибка"},
        {BoxInfo | BoxYesNo, MB_ICONASTERISK | MB_YESNO, "Информация"},
        {BoxQuestion | BoxYesNoCancel | BoxDefaultSecond, MB_ICONQUESTION | MB_YESNOCANCEL | MB_DEFBUTTON2, "Вопрос"},
        {BoxError | BoxRetryCancel, MB_ICONHAND | MB_RETRYCANCEL, "Ошибка"},
        {BoxWarning | BoxAbortRetryIgnore, MB_ICONEXCLAMATION | MB_ABORTRETRYIGNORE, "Предупреждение"},
    };
    for (const auto& c : cases) {
        // IDRETRY is returned even for boxes without a Retry button, which shows that the answer
        // is passed through unchanged.
        NextAnswer = IDRETRY;
        EXPECT_EQ(ShowMessageBox(nullptr, "text", c.flags), IDRETRY);
        EXPECT_EQ(LastBox.style, c.style) << c.flags;
        EXPECT_EQ(LastBox.title, Cp1251(c.title)) << c.flags;
        EXPECT_EQ(LastBox.parent, nullptr);
    }
}

TEST_F(MessageBoxTest, InvisibleSeparatorIsRemoved)
{
    // The literal is split because a hex escape takes every hex digit that follows: "\x03b" would
    // be the single character 0x3B.
    ShowErrorBox(nullptr, "a\x03" "b\x03");
    EXPECT_EQ(LastBox.text, "ab");
}

TEST_F(MessageBoxTest, StockBoxes)
{
    ShowErrorBox(nullptr, "e");
    EXPECT_EQ(LastBox.style, UINT(MB_ICONHAND | MB_OK));
    ShowWarningBox(nullptr, "w");
    EXPECT_EQ(LastBox.style, UINT(MB_ICONEXCLAMATION | MB_OK));
    ShowInfoBox(nullptr, "i");
    EXPECT_EQ(LastBox.style, UINT(MB_ICONASTERISK | MB_OK));

    NextAnswer = IDOK;
    EXPECT_TRUE(AskOkCancel(nullptr, "go"));
    EXPECT_EQ(LastBox.style, UINT(MB_ICONEXCLAMATION | MB_OKCANCEL));
    NextAnswer = IDCANCEL;
    EXPECT_FALSE(AskOkCancel(nullptr, "go"));

    NextAnswer = IDYES;
    // This box brings its own text and a question icon, where AskOkCancel uses the warning icon.
    EXPECT_TRUE(AskStockQuestion(nullptr));
    EXPECT_EQ(LastBox.style, UINT(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(LastBox.text, Cp1251("Продолжить выполнение?"));
}

TEST_F(MessageBoxTest, AskYesNoAddsTheQuestionMark)
{
    struct Case { const char* text; const char* shown; };
    // Trailing spaces are skipped when looking for the mark, so the first text stays as it is; the
    // others, even the empty one, get a space and a question mark.
    const Case cases[] = {
        {"Delete?  ", "Delete?  "},
        {"Delete.", "Delete. ?"},
        {"", " ?"},
    };
    for (const auto& c : cases) {
        NextAnswer = IDNO;
        EXPECT_FALSE(AskYesNo(nullptr, c.text));
        EXPECT_EQ(LastBox.text, c.shown);
        EXPECT_EQ(LastBox.style, UINT(MB_ICONEXCLAMATION | MB_YESNO));
    }
    NextAnswer = IDYES;
    // The flags given replace the default warning icon, while the Yes/No buttons are added without
    // being asked for.
    EXPECT_TRUE(AskYesNo(nullptr, "x", BoxError | BoxDefaultSecond));
    EXPECT_EQ(LastBox.style, UINT(MB_ICONHAND | MB_YESNO | MB_DEFBUTTON2));
}

TEST_F(MessageBoxTest, OwnerCaptionAsTitle)
{
    UseFramework();
    FakeWindow owner;
    owner.handle = MakeWindow("0123456789012345678901234567890123456789");   // 40 characters
    ASSERT_NE(owner.handle, nullptr);

    // How much of the caption is kept depends on the text length: 10 characters of text keep 20 of
    // the caption, 30 keep 30, and 50 keep all 40 with no dots.
    ShowMessageBox(&owner, "short text", BoxWarning | BoxOwnerTitle);   // 10 characters
    EXPECT_EQ(LastBox.title, "01234567890123456789...");
    EXPECT_EQ(LastBox.parent, owner.handle);

    ShowMessageBox(&owner, std::string(30, 't'), BoxWarning | BoxOwnerTitle);
    EXPECT_EQ(LastBox.title, "012345678901234567890123456789...");

    ShowMessageBox(&owner, std::string(50, 't'), BoxWarning | BoxOwnerTitle);
    EXPECT_EQ(LastBox.title, "0123456789012345678901234567890123456789");

    // Without the bit the kind's title stays.
    ShowMessageBox(&owner, "x", BoxError);
    EXPECT_EQ(LastBox.title, Cp1251("Ошибка"));
}

TEST_F(MessageBoxTest, MainWindowOrNoOwnerShowsApplicationName)
{
    UseFramework();
    FakeWindow main;
    // The caption differs from the application name, so the title checked below cannot have come
    // from the window.
    main.handle = MakeWindow("Main caption");
    MainWindowObject = &main;
    ShowMessageBox(&main, "x", BoxWarning | BoxOwnerTitle);
    EXPECT_EQ(LastBox.title, "Ledvik test");
    // With services installed, a box without an owner shows the application name even though
    // BoxOwnerTitle is not set.
    ShowMessageBox(nullptr, "x", BoxError);
    EXPECT_EQ(LastBox.title, "Ledvik test");
}

TEST_F(MessageBoxTest, DeadWindowGivesNoParent)
{
    UseFramework();
    FakeWindow owner;
    owner.handle = MakeWindow("Gone");
    // The owner object keeps its old, non-null handle, so a null test is not enough to notice that
    // the window is gone. Clearing the member stops TearDown from destroying it again.
    DestroyWindow(window);
    window = nullptr;
    ShowMessageBox(&owner, "x", BoxWarning | BoxOwnerTitle);
    EXPECT_EQ(LastBox.parent, nullptr);
    // With no caption to borrow, the kind's title is used despite BoxOwnerTitle.
    EXPECT_EQ(LastBox.title, Cp1251("Предупреждение"));
}
