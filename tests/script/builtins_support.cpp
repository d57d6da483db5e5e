// The registry fixture.
#include "builtins_support.h"

#include "script/runtime/run_context.h"

#include "script/compiler/constants.h"

void RegistryTest::SetUp()
{
    ScriptTest::SetUp();
    // A fatal failure here returns from this function only. A derived SetUp continues after it,
    // but the test body is skipped.
    ASSERT_TRUE(BuiltinsInit());
}

void RegistryTest::TearDown()
{
    BuiltinsDone();
    ScriptTest::TearDown();
}

// Messages are cleared first, so what FailsWith finds afterwards comes from this evaluation. The
// value and type are reset too, so a failed parse doesn't show an earlier result.
bool RegistryTest::Eval(const std::string& text, ValueBuffer& value, ValueType& type)
{
    ClearScriptMessages();
    value.Clear();
    type = TypeNone;
    return ParseConstantText(nullptr, ShortStr(text), value, type);
}

long double RegistryTest::Number(const std::string& text)
{
    ValueBuffer value;
    ValueType type = 0;
    EXPECT_TRUE(Eval(text, value, type)) << text;
    EXPECT_EQ(type, TypeNumber) << text;
    return value.Number();
}

std::string RegistryTest::String(const std::string& text)
{
    ValueBuffer value;
    ValueType type = 0;
    EXPECT_TRUE(Eval(text, value, type)) << text;
    EXPECT_EQ(type, TypeString) << text;
    return value.Text.Str();
}

bool RegistryTest::FailsWith(const std::string& text, std::uint16_t id)
{
    ValueBuffer value;
    ValueType type = 0;
    return !Eval(text, value, type) && HasMessageStarting(id);
}

void RunStateTest::SetUp()
{
    RegistryTest::SetUp();
    module_ = Module();
    state_ = new TRunState;
    SetRunState(module_, state_);
}

void RunStateTest::TearDown()
{
    // The module's links are cleared before the state is disposed of, so that it never points to a
    // freed object.
    SetRunOwner(module_, nullptr);
    SetRunState(module_, nullptr);
    DisposeObject(state_);
    RegistryTest::TearDown();
}

// Use one class name with one procedure: registering a name again fails and leaves the first
// procedure in force. Without WS_VISIBLE the window stays hidden.
HWND CreateTestWindow(const char* className, WNDPROC proc)
{
    WNDCLASSA kind{};
    kind.lpfnWndProc = proc;
    kind.lpszClassName = className;
    RegisterClassA(&kind);
    return CreateWindowA(className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}
