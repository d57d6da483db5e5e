// Argument forms of the built-ins over accounting data: an account by its
// code (7), an account and a date (11), an account and a level (72), an
// account to delete or merge (51), a transaction and a line or posting
// number (12, 13), the account, correspondent and period of the balance
// and turnover functions (14, 15, 16).
//
// Block layouts (offsets in bytes):
//   7  account@0 (record, owned by the block)
//   11 account@0 date@4 (0xFFFF given: the reporting period's end)
//   72 account@0 no-level flag@4 level@5
//   51 account@0 ask@4 (true) force@5 ("!" written) new code@6 (empty: delete)
//   12 transaction@0 line@10 (-1 when left out)    13 transaction@0 posting@10
//   14, 15, 16 TBalanceArgs: account@0 correspondent@4 (records or none)
//      start@8 end@10 (0xFFFF: the reporting period's) correspondent-given@12
#pragma once

#include <cstdint>
#include <string>

class TArgumentSource;
class TBlock;
class TCodeBuffer;
class TScriptContext;

bool FillAccountForm(TArgumentSource& source, const TBlock& block);
bool FillAccountDateForm(TArgumentSource& source, const TBlock& block);
bool FillAccountLevelForm(TArgumentSource& source, const TBlock& block);
bool FillDeleteAccountForm(TArgumentSource& source, const TBlock& block);
bool FillTransactionLineForm(TArgumentSource& source, const TBlock& block);
bool FillTransactionPostingForm(TArgumentSource& source, const TBlock& block);

constexpr std::uint16_t BalanceArgsSize = 13;
// The balance forms: one run-time loader for all three, a compile half and
// a constant parser each (form 14, 15 or 16 by number).
bool LoadBalanceArgs(TScriptContext* run, void* block);
bool CompileBalanceArgs(TScriptContext* compiler, TCodeBuffer* code, int form);
bool ParseBalanceArgs(TScriptContext* module, void* block, int form);
// Frees the account records a balance block holds.
void FreeBalanceArgs(void* block);

// Adding a posting (35; 59 the same with the module's source position in
// 8 more bytes at 896): date given@0 work place given@1 document given@2
// date@3 work place@5 document@6 first comment@262 second comment@518
// sum@774 quantity@784 debit@794 credit@845 (codes of at most 50).
bool ParsePostingArgs(TScriptContext* module, void* block);
bool CompilePostingArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadPostingArgs(TScriptContext* run, void* block);
bool LoadPostingByMaskArgs(TScriptContext* run, void* block);

// The date left out of form 11 and the period ends of the balance forms.
constexpr std::uint16_t PeriodDateMark = 0xFFFF;

// Adding an account (37): code@0 (at most 50) name@51 (at most 200)
// flags@252 (16-bit: the type from the type words, 3 when left out, 0x40
// analytic) quantity accounting@254 (a unit or quantity given) price
// given@255 "!" written@256 unit@257 (at most 3) sum@261 (64-bit
// hundredths) quantity@269 price@277 (doubles); the rest of the 340 bytes
// stays 0. In the code: the "!" byte, the code, then a presence byte per
// slot (name, type words, sum, unit, quantity, price) and its argument.
bool ParseAddAccountArgs(TScriptContext* module, void* block);
bool CompileAddAccountArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadAddAccountArgs(TScriptContext* run, void* block);
// The block of form 37 as values.
struct TAddAccountArgs {
    std::string Code, Name, Unit;
    std::uint16_t Flags = 3;
    bool QuantityAccounting = false, PriceGiven = false, Force = false;
    std::int64_t Sum = 0;  // hundredths
    double Quantity = 0, Price = 0;
};
TAddAccountArgs ReadAddAccountArgs(void* block);
constexpr std::uint16_t TextBadAccountTypeWords = 14658;
