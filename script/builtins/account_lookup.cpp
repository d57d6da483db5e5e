// Accounts of the chart by a code written in a script.
#include "script/builtins/account_lookup.h"

#include "accounting/account_codes.h"
#include "accounting/chart_of_accounts.h"
#include "accounting/transaction_exchange.h"
#include "core/res_text.h"
#include "script/builtins/builtin_host.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// A code the chart lacks is the run's error, told where the run's messages
// go (its message window, the compile log), never a box of its own.
TAccountRecord* LookUp(TScriptContext* run, std::string_view code, bool quiet)
{
    // The message below names the expanded code, which is the one that was looked for.
    const ShortStr expanded = ExpandAccountCode(run, code);
    // A code that expands to nothing is not looked up but still counts as missing.
    TAccountRecord* account = expanded.Empty() || BuiltinHost.AccountByCode == nullptr
                                  ? nullptr
                                  : BuiltinHost.AccountByCode(expanded.View(), true);
    if (account == nullptr && !quiet)
        ReportRuntimeError(run, FormatAccountCaption(expanded.View()));
    return account;
}

}  // namespace

ShortStr ExpandAccountCode(TScriptContext* run, std::string_view code)
{
    // Cut and trimmed before the substitution, so blanks that come with the substituted text are
    // kept.
    std::string text(code.substr(0, kAccountCodeMax));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (const std::size_t star = text.find('*'); star != std::string::npos) {
        const TRunState* state = run != nullptr ? GetRunState(run) : nullptr;
        text.replace(star, 1, state != nullptr ? std::string(state->AccountCodeSubstitution.View()) : std::string());
    }
    // Cut again because the substitution can lengthen the code: 50 characters with the "*"
    // replaced by 10 others make 59.
    return ShortStr(std::string_view(text).substr(0, kAccountCodeMax));
}

TAccountRecord* AccountByCode(TScriptContext* run, std::string_view code) { return LookUp(run, code, false); }

TAccountRecord* AccountByCodeQuiet(TScriptContext* run, std::string_view code) { return LookUp(run, code, true); }

std::unique_ptr<TAccountRecord> LeafAccountOrChoice(TScriptContext* run, std::string_view code, std::uint16_t title,
                                                    bool& cancelled)
{
    // Cleared first, so that a leaf found at once returns with cancelled false.
    cancelled = false;
    // Carries the expanded code into the chooser and brings the user's choice back for the second
    // lookup.
    ShortStr chosen = ExpandAccountCode(run, code);
    std::unique_ptr<TAccountRecord> account(BuiltinHost.AccountByCode ? BuiltinHost.AccountByCode(chosen.View(), true)
                                                                      : nullptr);
    if (account && !AccountIsGroup(*account))
        return account;
    // A chooser that is not installed counts as a refusal by the user.
    if (BuiltinHost.SelectAccount == nullptr ||
        !BuiltinHost.SelectAccount(GetRunOwner(run), LoadResString(title), chosen, 0, true)) {
        cancelled = true;
        return nullptr;
    }
    account.reset(BuiltinHost.AccountByCode ? BuiltinHost.AccountByCode(chosen.View(), true) : nullptr);
    // A chosen code that cannot be found is reported as cancelled too, so a null result goes with
    // cancelled set.
    cancelled = account == nullptr;
    return account;
}

void SetAccountCodeSubstitution(TScriptContext* run, std::string_view text)
{
    // Without a run or its state the call does nothing.
    if (TRunState* state = run != nullptr ? GetRunState(run) : nullptr)
        state->AccountCodeSubstitution = ShortStr(text.substr(0, kAccountCodeMax));
}

// Defined here because the header only declares the record class, and disposing needs its full
// definition.
void TAccountDisposer::operator()(TAccountRecord* account) const { DisposeObject(account); }
