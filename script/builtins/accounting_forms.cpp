// Argument forms of the built-ins over accounting data.
#include "script/builtins/accounting_forms.h"

#include <cstring>
#include <memory>
#include <vector>

#include "accounting/chart_of_accounts.h"
#include "accounting/money.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/account_lookup.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_host.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// The account of a code; none for an empty code or without the lookup.
TAccountRecord* LookUpAccount(TScriptContext* run, const ShortStr& code, bool quiet)
{
    return quiet ? AccountByCodeQuiet(run, code.View()) : AccountByCode(run, code.View());
}

// A required account that is missing fails the call; without a look-up
// (no program around the run) the account stays none and the body decides.
bool MissingAccount(const TAccountRecord* account)
{
    return account == nullptr && BuiltinHost.AccountByCode != nullptr;
}

void FreeAccount(void* record)
{
    auto* account = static_cast<TAccountRecord*>(record);
    DisposeObject(account);
}

bool EmitText(TScriptContext* compiler, TCodeBuffer* code, std::string_view text)
{
    ValueBuffer value;
    value.Text = ShortStr(text);
    return EmitConstant(compiler, code, value, TypeString);
}

bool EmitPeriodMark(TScriptContext* compiler, TCodeBuffer* code)
{
    ValueBuffer value;
    value.SetDate(PeriodDateMark);
    return EmitConstant(compiler, code, value, TypeDate);
}

// The balance block from the codes and dates read.
void PutBalanceArgs(TScriptContext* run, void* block, const ShortStr& account, const ShortStr& correspondent, DayNumber start,
                    DayNumber end)
{
    const TBlock b(block, BalanceArgsSize);
    b.PutPointer(0, LookUpAccount(run, account, true));
    if (!correspondent.Empty()) {
        b.PutByte(12, 1);
        b.PutPointer(4, LookUpAccount(run, correspondent, true));
    }
    b.PutDate(8, start);
    b.PutDate(10, end);
}

// The account of the code at 0 of the block; it must exist.
bool PutAccount(TArgumentSource& s, const TBlock& b, const ShortStr& code)
{
    TAccountRecord* account = LookUpAccount(s.Module(), code, false);
    if (MissingAccount(account))
        return false;
    b.PutPointer(0, account);
    return true;
}

}  // namespace

// "(" account code ")".
bool FillAccountForm(TArgumentSource& s, const TBlock& b)
{
    ShortStr code;
    if (!s.Open() || !s.Text(code) || !s.Close())
        return false;
    return !s.HasValues() || PutAccount(s, b, code);
}

// "(" account code [ "," date ] ")": a compile writes the period mark for a
// missing date.
bool FillAccountDateForm(TArgumentSource& s, const TBlock& b)
{
    ShortStr code;
    if (!s.Open() || !s.Text(code))
        return false;
    DayNumber day = PeriodDateMark;
    if (s.MoreWithDefault() && !s.Date(day))
        return false;
    if (!s.Close())
        return false;
    if (!s.HasValues())
        return true;
    if (!PutAccount(s, b, code))
        return false;
    b.PutDate(4, day == PeriodDateMark ? ReportingPeriodEndDay() : day);
    return true;
}

// "(" account code [ "," level ] ")": an inline byte 1 says that the level
// was left out; the level is a byte.
bool FillAccountLevelForm(TArgumentSource& s, const TBlock& b)
{
    ShortStr code;
    if (!s.Open() || !s.Text(code))
        return false;
    std::uint8_t level = 0;
    const bool given = s.MoreWithAbsenceByte();
    if ((given && !s.Byte(level)) || s.Failed() || !s.Close())
        return false;
    if (s.HasValues() && !PutAccount(s, b, code))
        return false;
    b.PutByte(4, given ? 0 : 1);
    b.PutByte(5, level);
    return true;
}

// [ "!" ] "(" account code [ "," ask [ "," new code ] ] ")": the force byte
// exists from version 1.007 on, the new code's marking byte from 1.018 on;
// a compile writes true for a missing ask.
bool FillDeleteAccountForm(TArgumentSource& s, const TBlock& b)
{
    std::uint8_t force = 0;
    if (!s.AtRunTime())
        force = AcceptChar(s.Module(), '!') ? 1 : 0;
    const bool forceInCode = !s.AtRunTime() || RunArgumentReaders.CodeVersionAtLeast == nullptr ||
                             RunArgumentReaders.CodeVersionAtLeast(s.Module(), "1.007");
    if (forceInCode && !s.CodeChoice(force))
        return false;
    ShortStr code, newCode;
    std::uint8_t ask = 1;
    if (!s.Open() || !s.Text(code) || (s.MoreWithDefault() && !s.Logical(ask)))
        return false;
    if ((s.MoreWithFlag("1.018") && !s.Text(newCode)) || s.Failed() || !s.Close())
        return false;
    if (s.HasValues() && !PutAccount(s, b, code))
        return false;
    b.PutByte(4, ask);
    b.PutByte(5, force);
    b.PutText(6, newCode);
    return true;
}

// "(" transaction [ "," line ] ")": the line is -1 when left out.
bool FillTransactionLineForm(TArgumentSource& s, const TBlock& b)
{
    long double transaction = 0;
    long double line = -1;
    if (!s.Open() || !s.Number(transaction))
        return false;
    if (s.MoreWithDefault() && !s.Number(line))
        return false;
    b.PutNumber(0, transaction);
    b.PutNumber(10, line);
    return s.Close();
}

// "(" transaction "," posting ")".
bool FillTransactionPostingForm(TArgumentSource& s, const TBlock& b)
{
    long double transaction = 0;
    long double posting = 0;
    if (!s.Open() || !s.Number(transaction) || !s.Next() || !s.Number(posting))
        return false;
    b.PutNumber(0, transaction);
    b.PutNumber(10, posting);
    return s.Close();
}

// The run side of all three balance forms: account code, correspondent code,
// start and end, in this order; a code that names no account leaves none.
bool LoadBalanceArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    ShortStr account, correspondent;
    DayNumber start = 0, end = 0;
    if (!s.Text(account) || !s.Text(correspondent) || !s.Date(start) || !s.Date(end) || s.Failed())
        return false;
    PutBalanceArgs(run, block, account, correspondent, start, end);
    return true;
}

// Every form writes account, correspondent, start and end, so one loader
// reads them all; every form takes empty parentheses.
bool CompileBalanceArgs(TScriptContext* compiler, TCodeBuffer* code, int form)
{
    if (!ExpectChar(compiler, '('))
        return false;
    if (AcceptChar(compiler, ')'))
        return EmitText(compiler, code, "") && EmitText(compiler, code, "") && EmitPeriodMark(compiler, code) &&
               EmitPeriodMark(compiler, code);
    if (!CompileExpressionOfType(compiler, code, TypeString))
        return false;
    if (form == 14)
        return EmitText(compiler, code, "") && EmitPeriodMark(compiler, code) && EmitPeriodMark(compiler, code) &&
               ExpectChar(compiler, ')');
    if (form == 16) {
        if (!EmitText(compiler, code, "") || !EmitPeriodMark(compiler, code))
            return false;
        if (AcceptChar(compiler, ',') ? !CompileExpressionOfType(compiler, code, TypeDate)
                                      : !EmitPeriodMark(compiler, code))
            return false;
        return ExpectChar(compiler, ')');
    }
    // Form 15: a correspondent and one or two dates may follow; the type of
    // the second argument tells which.
    if (!AcceptChar(compiler, ','))
        return EmitText(compiler, code, "") && EmitPeriodMark(compiler, code) && EmitPeriodMark(compiler, code) &&
               ExpectChar(compiler, ')');
    TOwnedCodeBuffer side = NewSideCodeBuffer();
    if (!side)
        return false;
    ValueType type = TypeNone;
    if (!CompileExpression(compiler, side.get(), type))
        return false;
    if (type == TypeString || type == TypeNone) {
        if (!CodeAppendBuffer(side.get(), code))
            return false;
        if (!AcceptChar(compiler, ','))
            return EmitPeriodMark(compiler, code) && EmitPeriodMark(compiler, code) && ExpectChar(compiler, ')');
        ClearCodeBuffer(side.get());
        if (!CompileExpressionOfType(compiler, side.get(), TypeDate))
            return false;
    } else if (type == TypeDate) {
        if (!EmitText(compiler, code, ""))
            return false;
    } else {
        ReportArgumentTypeNotAllowed(compiler, TypeBit(TypeString) | TypeBit(TypeDate));
        return false;
    }
    // The first date is the end, or the start when a second one follows.
    if (!AcceptChar(compiler, ','))
        return EmitPeriodMark(compiler, code) && CodeAppendBuffer(side.get(), code) && ExpectChar(compiler, ')');
    return CodeAppendBuffer(side.get(), code) && CompileExpressionOfType(compiler, code, TypeDate) &&
           ExpectChar(compiler, ')');
}

// The same shapes with constants; the correspondent counts as given when
// its code is not empty, as at run time.
bool ParseBalanceArgs(TScriptContext* module, void* block, int form)
{
    const TBlock b(block, BalanceArgsSize);
    b.PutDate(8, PeriodDateMark);
    b.PutDate(10, PeriodDateMark);
    if (!ExpectChar(module, '('))
        return false;
    if (AcceptChar(module, ')'))
        return true;
    ValueBuffer value;
    if (!ExpectToken(module, value, TypeString))
        return false;
    const ShortStr account = value.Text;
    ShortStr correspondent;
    DayNumber start = PeriodDateMark, end = PeriodDateMark;
    if (form == 16 && AcceptChar(module, ',')) {
        if (!ExpectToken(module, value, TypeDate))
            return false;
        end = value.Date();
    } else if (form == 15 && AcceptChar(module, ',')) {
        ValueType type = TypeNone;
        if (!ReadConstantToken(module, value, type))
            return false;
        bool dates = true;
        if (type == TypeString) {
            correspondent = value.Text;
            dates = AcceptChar(module, ',');
            if (dates && !ExpectToken(module, value, TypeDate))
                return false;
        } else if (type != TypeDate) {
            ReportArgumentTypeNotAllowed(module, TypeBit(TypeString) | TypeBit(TypeDate));
            return false;
        }
        if (dates) {
            end = value.Date();
            if (AcceptChar(module, ',')) {
                if (!ExpectToken(module, value, TypeDate))
                    return false;
                start = end;
                end = value.Date();
            }
        }
    }
    if (!ExpectChar(module, ')'))
        return false;
    PutBalanceArgs(module, block, account, correspondent, start, end);
    return true;
}

void FreeBalanceArgs(void* block)
{
    const TBlock b(block, BalanceArgsSize);
    FreeAccount(b.Pointer(0));
    FreeAccount(b.Pointer(4));
    b.PutPointer(0, nullptr);
    b.PutPointer(4, nullptr);
}

// ---- adding a posting ------------------------------------------------------------

namespace {

constexpr std::uint16_t PostingArgsSize = 896;
constexpr std::size_t DateGivenAt = 0, WorkPlaceGivenAt = 1, DocumentGivenAt = 2, DateAt = 3, WorkPlaceAt = 5,
                      DocumentAt = 6, FirstCommentAt = 262, SecondCommentAt = 518, SumAt = 774, QuantityAt = 784,
                      DebitAt = 794, CreditAt = 845;
constexpr int AccountCodeLimit = 50;

// The optional slots after debit, credit and sum, in their order.
enum TPostingSlot { SlotQuantity, SlotDocument, SlotDate, SlotWorkPlace, SlotFirstComment, SlotSecondComment, SlotCount };

enum class TFit { Fill, Skip, Mismatch };

// Whether an argument of the type fills the slot, passes it by, or is wrong
// there (type 0, not known while compiling, fills any slot).
TFit FitOf(int slot, ValueType type)
{
    if (type == TypeNone)
        return TFit::Fill;
    switch (slot) {
    case SlotQuantity: return type == TypeNumber ? TFit::Fill : type == TypeString || type == TypeDate ? TFit::Skip : TFit::Mismatch;
    case SlotDocument: return type == TypeString ? TFit::Fill : type == TypeNumber || type == TypeDate ? TFit::Skip : TFit::Mismatch;
    case SlotDate: return type == TypeDate ? TFit::Fill : type == TypeNumber || type == TypeString ? TFit::Skip : TFit::Mismatch;
    case SlotWorkPlace: return type == TypeNumber ? TFit::Fill : type == TypeString ? TFit::Skip : TFit::Mismatch;
    default: return type == TypeString ? TFit::Fill : TFit::Mismatch;
    }
}

TypeSet ExpectedAt(int slot)
{
    if (slot == SlotWorkPlace)
        return TypeBit(TypeNumber) | TypeBit(TypeString);
    if (slot >= SlotFirstComment)
        return TypeBit(TypeString);
    return TypeBit(TypeNumber) | TypeBit(TypeString) | TypeBit(TypeDate);
}

ValueType SlotType(int slot)
{
    return slot == SlotQuantity || slot == SlotWorkPlace ? TypeNumber : slot == SlotDate ? TypeDate : TypeString;
}

// The optional arguments after the fixed ones up to ")": each goes to the
// first slot from the last filled one on that place finds for its type
// (-1 after a reported mismatch); every slot has a presence byte, a filled
// one its expression after it.
template <class Place>
bool CompileTypedSlots(TScriptContext* compiler, TCodeBuffer* code, int slotCount, Place place)
{
    TOwnedCodeBuffer side = NewSideCodeBuffer();
    if (!side)
        return false;
    const std::uint8_t absent = 0, present = 1;
    int slot = 0;
    while (AcceptChar(compiler, ',')) {
        if (slot >= slotCount) {
            ReportUnexpectedToken(compiler);
            return false;
        }
        ClearCodeBuffer(side.get());
        ValueType type = TypeNone;
        if (!CompileExpression(compiler, side.get(), type))
            return false;
        const int placed = place(slot, type);
        if (placed < 0)
            return false;
        for (; slot < placed; ++slot)
            if (!CodeAppend(code, &absent, 1))
                return false;
        if (!CodeAppend(code, &present, 1) || !CodeAppendBuffer(side.get(), code))
            return false;
        slot = placed + 1;
    }
    for (; slot < slotCount; ++slot)
        if (!CodeAppend(code, &absent, 1))
            return false;
    return ExpectChar(compiler, ')');
}

// The slot an argument of the type goes to from slot on, marking the slots
// passed by; SlotCount when it fits none; -1 after a mismatch (reported).
int PlaceArgument(TScriptContext* module, int slot, ValueType type, std::vector<int>& skipped)
{
    for (; slot < SlotCount; ++slot) {
        const TFit fit = FitOf(slot, type);
        if (fit == TFit::Fill)
            return slot;
        if (fit == TFit::Mismatch) {
            ReportTypeSetMismatch(module, ExpectedAt(slot));
            return -1;
        }
        skipped.push_back(slot);
    }
    ReportUnexpectedToken(module);
    return -1;
}

void PutSlot(const TBlock& b, int slot, const ValueBuffer& value)
{
    switch (slot) {
    case SlotQuantity: b.PutNumber(QuantityAt, value.Number()); break;
    case SlotDocument:
        b.PutByte(DocumentGivenAt, 1);
        b.PutText(DocumentAt, value.Text);
        break;
    case SlotDate:
        b.PutByte(DateGivenAt, 1);
        b.PutDate(DateAt, value.Date());
        break;
    case SlotWorkPlace: b.PutByte(WorkPlaceGivenAt, 1); break;
    case SlotFirstComment: b.PutText(FirstCommentAt, value.Text); break;
    default: b.PutText(SecondCommentAt, ShortStr(value.Text.View().substr(0, AccountCodeLimit))); break;
    }
}

void PutCode(const TBlock& b, std::size_t at, const ShortStr& code)
{
    b.PutText(at, ShortStr(code.View().substr(0, AccountCodeLimit)));
}

std::uint8_t CurrentWorkPlace() { return BuiltinHost.CurrentWorkPlace ? BuiltinHost.CurrentWorkPlace() : 1; }

// Slots not given: today, the current work place.
void PutDefaults(const TBlock& b)
{
    if (b.Byte(DateGivenAt) == 0)
        b.PutDate(DateAt, Today());
    if (b.Byte(WorkPlaceGivenAt) == 0)
        b.PutByte(WorkPlaceAt, CurrentWorkPlace());
}

// A work place must be a byte other than 0.
bool PutWorkPlace(TScriptContext* module, const TBlock& b, long double number)
{
    std::uint8_t place = 0;
    if (!RealToByte(module, place, number))
        return false;
    if (place == 0) {
        ReportByteRangeError(module);
        return false;
    }
    b.PutByte(WorkPlaceAt, place);
    return true;
}

}  // namespace

// "(" debit "," credit "," sum { "," optional argument } ")": each slot has
// a presence byte, then its argument when filled.
bool CompilePostingArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString) ||
        !ExpectChar(compiler, ',') || !CompileExpressionOfType(compiler, code, TypeString) ||
        !ExpectChar(compiler, ',') || !CompileExpressionOfType(compiler, code, TypeNumber))
        return false;
    return CompileTypedSlots(compiler, code, SlotCount, [compiler](int slot, ValueType type) {
        std::vector<int> skipped;
        return PlaceArgument(compiler, slot, type, skipped);
    });
}

bool ParsePostingArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, PostingArgsSize);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeString))
        return false;
    PutCode(b, DebitAt, value.Text);
    if (!ExpectChar(module, ',') || !ExpectToken(module, value, TypeString))
        return false;
    PutCode(b, CreditAt, value.Text);
    if (!ExpectChar(module, ',') || !ExpectToken(module, value, TypeNumber))
        return false;
    b.PutNumber(SumAt, value.Number());
    int slot = 0;
    while (AcceptChar(module, ',')) {
        if (slot >= SlotCount) {
            ReportUnexpectedToken(module);
            return false;
        }
        ValueType type = TypeNone;
        if (!ReadConstantToken(module, value, type))
            return false;
        std::vector<int> skipped;
        const int placed = PlaceArgument(module, slot, type, skipped);
        if (placed < 0 || (placed == SlotWorkPlace && !PutWorkPlace(module, b, value.Number())))
            return false;
        PutSlot(b, placed, value);
        slot = placed + 1;
    }
    PutDefaults(b);
    return ExpectChar(module, ')');
}

bool LoadPostingArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, PostingArgsSize);
    ShortStr debit, credit;
    long double sum = 0;
    if (!s.Text(debit) || !s.Text(credit) || !s.Number(sum))
        return false;
    PutCode(b, DebitAt, debit);
    PutCode(b, CreditAt, credit);
    if (run != nullptr && run->Rounding)
        sum = RoundToDecimals(run->Decimals, double(sum));
    b.PutNumber(SumAt, sum);
    for (int slot = 0; slot < SlotCount; ++slot) {
        std::uint8_t given = 0;
        if (!s.CodeByte(given))
            return false;
        if (given == 0)
            continue;
        ValueBuffer value;
        if (!s.Value(value, SlotType(slot)))
            return false;
        if (slot == SlotQuantity)
            value.SetNumber(RoundTo6(double(value.Number())));
        if (slot == SlotWorkPlace && !PutWorkPlace(run, b, value.Number()))
            return false;
        PutSlot(b, slot, value);
    }
    PutDefaults(b);
    return !s.Failed();
}

// Form 59: the same, after the module's source position at the end of the
// block (the account mask's loop loads the arguments again from there).
bool LoadPostingByMaskArgs(TScriptContext* run, void* block)
{
    std::int32_t line = 0, column = 0;
    if (run != nullptr)
        run->GetPosition(line, column);
    const TBlock b(block, PostingArgsSize + 8);
    b.PutInt(PostingArgsSize, line);
    b.PutInt(PostingArgsSize + 4, column);
    return LoadPostingArgs(run, block);
}

// ---- adding an account ------------------------------------------------------------

namespace {

constexpr std::uint16_t AddAccountSize = 340;
constexpr std::size_t AccountCodeAt = 0, AccountNameAt = 51, AccountFlagsAt = 252, QuantityAccountingAt = 254,
                      PriceGivenAt = 255, AccountForceAt = 256, UnitAt = 257, AccountSumAt = 261,
                      AccountQuantityAt = 269, PriceAt = 277;
constexpr int AccountNameLimit = 200, AccountUnitLimit = 3;
constexpr std::uint16_t DefaultAccountFlags = 3, AnalyticFlag = 0x40;
constexpr std::uint16_t TextAnalyticWord = 17283;

// The optional slots after the code, in their order.
enum TAccountSlot { SlotName, SlotTypeWords, SlotSum, SlotUnit, SlotAccountQuantity, SlotPrice, AccountSlotCount };

TFit AccountFitOf(int slot, ValueType type)
{
    if (type == TypeNone)
        return TFit::Fill;
    const bool text = slot == SlotName || slot == SlotTypeWords || slot == SlotUnit;
    if (type == (text ? TypeString : TypeNumber))
        return TFit::Fill;
    // Quantity and price take numbers only: a string there fits no slot.
    if (slot < SlotAccountQuantity && (type == TypeNumber || type == TypeString))
        return TFit::Skip;
    return TFit::Mismatch;
}

ValueType AccountSlotType(int slot)
{
    return slot == SlotName || slot == SlotTypeWords || slot == SlotUnit ? TypeString : TypeNumber;
}

// The slot from slot on that takes the type, after those it passes by; -1
// after the reported mismatch.
int PlaceAccountArgument(TScriptContext* module, int slot, ValueType type, int& skipped)
{
    skipped = 0;
    for (; slot < AccountSlotCount && AccountFitOf(slot, type) == TFit::Skip; ++slot)
        ++skipped;
    if (slot == AccountSlotCount || AccountFitOf(slot, type) == TFit::Mismatch) {
        ReportTypeSetMismatch(module, TypeBit(TypeNumber) | TypeBit(TypeString));
        return -1;
    }
    return slot;
}

// The type words: the first word (trimmed) names the account type, a
// second word the analytic mark.
bool ParseAccountTypeWords(const ShortStr& text, std::uint16_t& flags)
{
    static const struct {
        std::uint16_t TextId;
        std::uint16_t Type;
    } words[] = {{17108, 1}, {17109, 1}, {17110, 2}, {17111, 2}, {17112, 3}, {17113, 0}, {17114, 0}};
    const std::string upper = UpperShort(text).Str();
    std::vector<std::string> parts(1);
    for (char c : upper) {
        if (c == ',' || c == ';')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    const ShortStr first = TrimShort(ShortStr(parts[0]));
    for (const auto& word : words)
        if (LoadResString(word.TextId).View() == first.View()) {
            flags = word.Type;
            if (parts.size() > 1 && TrimShort(ShortStr(parts[1])).View() == LoadResString(TextAnalyticWord).View())
                flags |= AnalyticFlag;
            return true;
        }
    return false;
}

// A slot's value into the block.
bool PutAccountSlot(TScriptContext* module, const TBlock& b, int slot, const ValueBuffer& value)
{
    switch (slot) {
    case SlotName: b.PutText(AccountNameAt, ShortStr(value.Text.View().substr(0, AccountNameLimit))); break;
    case SlotTypeWords: {
        std::uint16_t flags = 0;
        if (!ParseAccountTypeWords(value.Text, flags)) {
            ReportRuntimeError(module, LoadResString(TextBadAccountTypeWords));
            return false;
        }
        b.PutByte(AccountFlagsAt, std::uint8_t(flags & 0xFF));
        b.PutByte(AccountFlagsAt + 1, std::uint8_t(flags >> 8));
        break;
    }
    case SlotSum: {
        const std::int64_t sum = MoneyToHundredths(value.Number());
        if (std::uint8_t* p = b.At(AccountSumAt, 8))
            std::memcpy(p, &sum, 8);
        break;
    }
    case SlotUnit:
        b.PutText(UnitAt, ShortStr(value.Text.View().substr(0, AccountUnitLimit)));
        b.PutByte(QuantityAccountingAt, 1);
        break;
    case SlotAccountQuantity:
    case SlotPrice: {
        const double x = double(value.Number());
        if (std::uint8_t* p = b.At(slot == SlotPrice ? PriceAt : AccountQuantityAt, 8))
            std::memcpy(p, &x, 8);
        b.PutByte(slot == SlotPrice ? PriceGivenAt : QuantityAccountingAt, 1);
        break;
    }
    default: break;
    }
    return true;
}

void PutAccountDefaults(const TBlock& b)
{
    b.PutByte(AccountFlagsAt, DefaultAccountFlags);
    b.PutByte(AccountFlagsAt + 1, 0);
}

}  // namespace

// [ "!" ] "(" code { "," optional argument } ")": the "!" as an inline
// byte, then each slot's presence byte and its argument when filled.
bool CompileAddAccountArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    const std::uint8_t force = AcceptChar(compiler, '!') ? 1 : 0;
    if (!CodeAppend(code, &force, 1) || !ExpectChar(compiler, '(') ||
        !CompileExpressionOfType(compiler, code, TypeString))
        return false;
    return CompileTypedSlots(compiler, code, AccountSlotCount, [compiler](int slot, ValueType type) {
        int skipped = 0;
        return PlaceAccountArgument(compiler, slot, type, skipped);
    });
}

bool ParseAddAccountArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, AddAccountSize);
    PutAccountDefaults(b);
    b.PutByte(AccountForceAt, AcceptChar(module, '!') ? 1 : 0);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeString))
        return false;
    b.PutText(AccountCodeAt, ShortStr(value.Text.View().substr(0, AccountCodeLimit)));
    int slot = 0;
    while (AcceptChar(module, ',')) {
        ValueType type = TypeNone;
        int skipped = 0;
        if (slot >= AccountSlotCount) {
            ReportUnexpectedToken(module);
            return false;
        }
        if (!ReadConstantToken(module, value, type))
            return false;
        const int placed = PlaceAccountArgument(module, slot, type, skipped);
        if (placed < 0 || !PutAccountSlot(module, b, placed, value))
            return false;
        slot = placed + 1;
    }
    return ExpectChar(module, ')');
}

bool LoadAddAccountArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, AddAccountSize);
    PutAccountDefaults(b);
    std::uint8_t force = 0;
    ShortStr code;
    if (!s.CodeByte(force) || !s.Text(code))
        return false;
    b.PutByte(AccountForceAt, force != 0 ? 1 : 0);
    b.PutText(AccountCodeAt, ShortStr(code.View().substr(0, AccountCodeLimit)));
    for (int slot = 0; slot < AccountSlotCount; ++slot) {
        std::uint8_t given = 0;
        if (!s.CodeByte(given))
            return false;
        ValueBuffer value;
        if (given != 0 && (!s.Value(value, AccountSlotType(slot)) || !PutAccountSlot(run, b, slot, value)))
            return false;
    }
    return true;
}

TAddAccountArgs ReadAddAccountArgs(void* block)
{
    const TBlock b(block, AddAccountSize);
    TAddAccountArgs args;
    args.Code = b.Text(AccountCodeAt).Str();
    args.Name = b.Text(AccountNameAt).Str();
    args.Unit = b.Text(UnitAt).Str();
    args.Flags = std::uint16_t(b.Byte(AccountFlagsAt) | (b.Byte(AccountFlagsAt + 1) << 8));
    args.QuantityAccounting = b.Byte(QuantityAccountingAt) != 0;
    args.PriceGiven = b.Byte(PriceGivenAt) != 0;
    args.Force = b.Byte(AccountForceAt) != 0;
    if (const std::uint8_t* p = b.At(AccountSumAt, 8))
        std::memcpy(&args.Sum, p, 8);
    if (const std::uint8_t* p = b.At(AccountQuantityAt, 8))
        std::memcpy(&args.Quantity, p, 8);
    if (const std::uint8_t* p = b.At(PriceAt, 8))
        std::memcpy(&args.Price, p, 8);
    return args;
}
