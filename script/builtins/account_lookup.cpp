// Accounts of the chart by a code written in a script.
#include "script/builtins/account_lookup.h"

#include "accounting/account_codes.h"
#include "accounting/chart_of_accounts.h"
#include "script/builtins/builtin_host.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_module.h"

namespace {

TAccountRecord* LookUp(TScriptContext* run, std::string_view code, bool quiet)
{
    const ShortStr expanded = ExpandAccountCode(run, code);
    if (expanded.Empty() || BuiltinHost.AccountByCode == nullptr)
        return nullptr;
    return BuiltinHost.AccountByCode(expanded.View(), quiet);
}

}  // namespace

ShortStr ExpandAccountCode(TScriptContext* run, std::string_view code)
{
    std::string text(code.substr(0, kAccountCodeMax));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (const std::size_t star = text.find('*'); star != std::string::npos) {
        const TRunState* state = run != nullptr ? GetRunState(run) : nullptr;
        text.replace(star, 1, state != nullptr ? std::string(state->AccountCodeSubstitution.View()) : std::string());
    }
    return ShortStr(std::string_view(text).substr(0, kAccountCodeMax));
}

TAccountRecord* AccountByCode(TScriptContext* run, std::string_view code) { return LookUp(run, code, false); }

TAccountRecord* AccountByCodeQuiet(TScriptContext* run, std::string_view code) { return LookUp(run, code, true); }

void SetAccountCodeSubstitution(TScriptContext* run, std::string_view text)
{
    if (TRunState* state = run != nullptr ? GetRunState(run) : nullptr)
        state->AccountCodeSubstitution = ShortStr(text.substr(0, kAccountCodeMax));
}

void TAccountDisposer::operator()(TAccountRecord* account) const { DisposeObject(account); }
