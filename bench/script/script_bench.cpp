// How fast compiled scripts run against Lua 5.4: three programs (a numeric
// loop, string building, an array workload) are compiled in our language
// and run by our interpreter, and the same programs run in Lua, in the same
// process. Prints both times and their ratio per program; the goal is at
// most 1.5 times Lua. Both sides' results must agree, or the run fails. The
// first argument scales the loop counts; a second one runs only the
// programs whose name starts with it (e.g. "numeric").
#include <windows.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/res_text.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/compiler.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/statement_interpreter.h"

namespace {

const int kRuns = 3;  // the best of a few runs

double Seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// UTF-8 (Cyrillic only) to code page 1251.
std::string Cp(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80 || i + 1 >= utf8.size()) {
            out += char(c);
            continue;
        }
        const unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        out += code == 0x401 ? char(0xA8) : code == 0x451 ? char(0xB8) : char(code - 0x410 + 0xC0);
    }
    return out;
}

struct TProgram {
    const char* Name;
    std::string Script;  // one line per statement, UTF-8
    std::string Lua;     // returns what the script leaves in Result
    const char* Result;  // the variable both programs compute
};

// The last run's result: a number or a text.
struct TResult {
    bool IsText = false;
    long double Number = 0;
    std::string Text;
    bool operator==(const TResult& other) const
    {
        if (IsText || other.IsText)
            return IsText == other.IsText && Text == other.Text;
        const long double scale = std::max<long double>(1, std::fabs(other.Number));
        return std::fabs(Number - other.Number) <= 1e-9L * scale;
    }
};

// The value of the script's variable of that name after its run.
TResult ScriptResult(TRunModule* module, const char* name)
{
    TResult result;
    for (TTypedValue* local : module->Locals->Items)
        if (local->NameView() == name) {
            ValueBuffer value;
            ValueType type = TypeNone;
            local->GetValue(value, type);
            result.IsText = type == TypeString;
            if (result.IsText)
                result.Text = std::string(value.Text.View());
            else
                result.Number = value.Number();
        }
    return result;
}

// Seconds of one compiled run (the compile itself not counted); -1 on failure.
double RunScript(const std::string& text, const char* resultName, TResult& result)
{
    TCompiler* compiler = CreateCompiler(nullptr);
    if (compiler == nullptr)
        return -1;
    SetCompilerSourceMode(compiler, true);
    TCompilerSettings settings;
    settings.CodeOptions = 0;
    SetCompilerCodeOptions(compiler, settings);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        compiler->AddLine(Cp(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    compiler->AddLine(Cp("КОНЕЦ"));
    bool stopped = false;
    std::int32_t line = 0;
    double seconds = -1;
    if (compiler->CompileWithProgress(stopped, line)) {
        const double begin = Seconds();
        if (RunStatements(compiler->Holder()->Module) == ResultEnd) {
            seconds = Seconds() - begin;
            result = ScriptResult(compiler->Holder()->Module, resultName);
        }
    }
    if (seconds < 0 && !ScriptMessages().Messages.empty())
        std::printf("script: %s\n", ScriptMessages().Messages.front()->Text);
    ClearScriptMessages();
    DisposeObject(compiler);
    return seconds;
}

double RunLua(const std::string& text, TResult& result)
{
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    if (luaL_loadstring(state, text.c_str()) != LUA_OK) {
        std::printf("lua: %s\n", lua_tostring(state, -1));
        lua_close(state);
        return -1;
    }
    const double begin = Seconds();
    const bool ok = lua_pcall(state, 0, 1, 0) == LUA_OK;
    const double seconds = Seconds() - begin;
    if (ok) {
        result.IsText = lua_type(state, -1) == LUA_TSTRING;
        if (result.IsText)
            result.Text = lua_tostring(state, -1);
        else
            result.Number = lua_tonumber(state, -1);
    }
    lua_close(state);
    return ok ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    LocaleModule = LoadLibraryA("lvlocale.dll");
    if (LocaleModule == nullptr || !BuiltinsInit()) {
        std::printf("lvlocale.dll or the built-in registry is missing\n");
        return 1;
    }
    const std::string n = std::to_string(20000 * scale);
    const std::string m = std::to_string(2000 * scale);
    const TProgram programs[] = {
        {"numeric loop",
         "s = 0\nЦИКЛ ДЛЯ (i = 1, " + n + ") s = s + i * 2 - i / 4 КОНЕЦ_ЦИКЛА",
         "local s = 0 for i = 1, " + n + " do s = s + i * 2 - i / 4 end return s", "s"},
        {"string building",
         "ЦИКЛ ДЛЯ (i = 1, " + m + ")\nt = \"\"\nЦИКЛ ДЛЯ (j = 1, 20) t = t + \"ab\" КОНЕЦ_ЦИКЛА\nКОНЕЦ_ЦИКЛА",
         "local t for i = 1, " + m + " do t = '' for j = 1, 20 do t = t .. 'ab' end end return t", "t"},
        {"array workload",
         "ЦИКЛ ДЛЯ (i = 1, " + m + ") a[i] = i * 3 КОНЕЦ_ЦИКЛА\ns = 0\n"
         "ЦИКЛ ПО_МАССИВУ (v = a!k) s = s + v КОНЕЦ_ЦИКЛА",
         "local a = {} for i = 1, " + m + " do a[tostring(i)] = i * 3 end local s = 0 "
         "for k, v in pairs(a) do s = s + v end return s", "s"},
    };
    const std::string only = argc > 2 ? argv[2] : "";
    bool ok = true;
    for (const TProgram& program : programs) {
        if (std::string(program.Name).compare(0, only.size(), only) != 0)
            continue;
        double ours = 1e30, lua = 1e30;
        for (int run = 0; run < kRuns; ++run) {
            TResult ourResult, luaResult;
            const double a = RunScript(program.Script, program.Result, ourResult);
            const double b = RunLua(program.Lua, luaResult);
            if (a < 0 || b < 0) {
                std::printf("%s: the program failed\n", program.Name);
                ok = false;
                break;
            }
            if (!(ourResult == luaResult)) {
                std::printf("%s: the results differ (script %s, lua %s)\n", program.Name,
                            ourResult.IsText ? ourResult.Text.c_str() : std::to_string(double(ourResult.Number)).c_str(),
                            luaResult.IsText ? luaResult.Text.c_str() : std::to_string(double(luaResult.Number)).c_str());
                ok = false;
                break;
            }
            ours = std::min(ours, a);
            lua = std::min(lua, b);
        }
        if (ours < 1e30 && lua < 1e30)
            std::printf("%-16s script %.4f s  lua %.4f s  ratio %.2f (goal at most 1.5)\n", program.Name, ours, lua,
                        lua > 0 ? ours / lua : 0.0);
    }
    BuiltinsDone();
    return ok ? 0 : 1;
}
