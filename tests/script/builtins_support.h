// A fixture with the whole built-in registry registered, and evaluation of
// built-in calls written as constant texts.
#pragma once

#include <windows.h>

#include "script_test_support.h"

#include "script/builtins/builtin_tables.h"

class RegistryTest : public ScriptTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Evaluates a text (code page 1251) as one constant.
    bool Eval(const std::string& text, ValueBuffer& value, ValueType& type);
    long double Number(const std::string& text);
    std::string String(const std::string& text);
    // True when evaluating fails and some message starts with the text id.
    bool FailsWith(const std::string& text, std::uint16_t id);
};

class TRunState;

// The registry with a module that has a run state: built-ins called with
// module_ reach the run's values.
class RunStateTest : public RegistryTest {
protected:
    void SetUp() override;
    void TearDown() override;
    TScriptModule* module_ = nullptr;
    TRunState* state_ = nullptr;
};

// A hidden window of a class of its own whose messages go to proc.
HWND CreateTestWindow(const char* className, WNDPROC proc);
