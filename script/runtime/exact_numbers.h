// Exact arithmetic of decoded number expressions: + - * / and the sign with
// integer operations.
//
// Most numbers scripts compute with are whole or have few fraction bits.
// When both operands are such numbers (n * 2^scale, see
// ExactNumberOfStorage) and the exact result needs at most 62 bits, the FPU
// would give that very result: it rounds only what its 64-bit mantissa
// cannot hold, as long as it works with that mantissa and rounds to the
// nearest (checked per expression). Every other case (-0 results, a
// quotient that is not exact, wider results, a percent) goes through the
// FPU as before.
#pragma once

#include <cstdint>
#include <utility>

#include "accounting/typed_value.h"
#include "script/runtime/decoded_code.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/hot_code.h"
#include "script/runtime/value_types.h"

namespace exact {

// No member initializers: the evaluation's stack of them is not cleared.
struct ExactNumber {
    // |N| below 2^62 (not necessarily odd); 0 with Scale 0 for +0; |Scale|
    // at most ExactScaleLimit.
    std::int64_t N;
    int Scale;
};

inline int MagnitudeBits(std::int64_t n)
{
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return magnitude == 0 ? 0 : 64 - __builtin_clzll(magnitude);
}

// -2^62 < n < 2^62.
inline bool Below62(std::int64_t n)
{
    return static_cast<std::uint64_t>(n) + 0x3FFFFFFFFFFFFFFFull < 0x7FFFFFFFFFFFFFFFull;
}

// -2^31 < n < 2^31: the product of two such numbers is below 2^62.
inline bool Below31(std::int64_t n)
{
    const std::int32_t low = static_cast<std::int32_t>(n);
    return low == n && low != INT32_MIN;
}

inline bool ScaleInRange(int scale) { return scale >= -ExactScaleLimit && scale <= ExactScaleLimit; }

// n * 2^scale with n brought below 2^62 by dropping trailing zero bits;
// false outside the bounds.
inline bool MakeExact(std::int64_t n, int scale, ExactNumber& out)
{
    if (n == 0) {
        out = ExactNumber{};
        return true;
    }
    if (!Below62(n)) {
        const int zeros = TrailingZeros64(static_cast<std::uint64_t>(n));
        n >>= zeros;
        scale += zeros;
        if (!Below62(n))
            return false;
    }
    if (!ScaleInRange(scale))
        return false;
    out = ExactNumber{n, scale};
    return true;
}

// x + y; an exact zero sum is +0, as the FPU rounding to nearest gives it.
inline bool ExactAdd(ExactNumber x, ExactNumber y, ExactNumber& out)
{
    if (x.N == 0 || y.N == 0) {
        out = x.N == 0 ? y : x;
        return true;
    }
    if (x.Scale < y.Scale)
        std::swap(x, y);
    const int shift = x.Scale - y.Scale;
    if (shift != 0) {
        if (shift + MagnitudeBits(x.N) > 62)
            return false;
        x.N = static_cast<std::int64_t>(static_cast<std::uint64_t>(x.N) << shift);
    }
    // Both terms below 2^62 in magnitude: the sum fits.
    const std::int64_t sum = x.N + y.N;
    if (sum != 0 && Below62(sum)) {
        out = ExactNumber{sum, y.Scale};
        return true;
    }
    return MakeExact(sum, y.Scale, out);
}

inline bool ExactMultiply(const ExactNumber& x, const ExactNumber& y, ExactNumber& out)
{
    std::int64_t product;
    if (Below31(x.N) && Below31(y.N))
        product = static_cast<std::int64_t>(static_cast<std::int32_t>(x.N)) * static_cast<std::int32_t>(y.N);
    else if (MagnitudeBits(x.N) + MagnitudeBits(y.N) <= 62)
        product = x.N * y.N;
    else
        return false;
    if (product == 0) {
        if (x.N < 0 || y.N < 0)
            return false;  // -0
        out = ExactNumber{};
        return true;
    }
    const int scale = x.Scale + y.Scale;
    if (!ScaleInRange(scale))
        return false;
    out = ExactNumber{product, scale};
    return true;
}

// x / y when the quotient is exact: y's odd part divides x.
inline bool ExactDivide(const ExactNumber& x, ExactNumber y, ExactNumber& out)
{
    if (y.N == 0 || (x.N == 0 && y.N < 0))
        return false;  // a zero divisor (the FPU's way reports it), -0
    if (x.N == 0) {
        out = ExactNumber{};
        return true;
    }
    if ((y.N & 1) == 0) {
        const int zeros = TrailingZeros64(static_cast<std::uint64_t>(y.N));
        y.N >>= zeros;
        y.Scale += zeros;
    }
    const bool negative = (x.N < 0) != (y.N < 0);
    std::uint64_t quotient = x.N < 0 ? 0 - static_cast<std::uint64_t>(x.N) : static_cast<std::uint64_t>(x.N);
    const std::uint64_t divisor = y.N < 0 ? 0 - static_cast<std::uint64_t>(y.N) : static_cast<std::uint64_t>(y.N);
    if (divisor != 1) {
        // 32-bit division only: the 64-bit one is a library call here.
        if (quotient > 0xFFFFFFFFu || divisor > 0xFFFFFFFFu ||
            std::uint32_t(quotient) % std::uint32_t(divisor) != 0)
            return false;
        quotient = std::uint32_t(quotient) / std::uint32_t(divisor);
    }
    const int scale = x.Scale - y.Scale;
    if (!ScaleInRange(scale))
        return false;
    const std::int64_t n = static_cast<std::int64_t>(quotient);
    out = ExactNumber{negative ? -n : n, scale};
    return true;
}

// The FPU computes with the 64-bit mantissa and rounds to the nearest: an
// exact result is then the FPU's result.
inline bool FpuGivesExactResults()
{
    std::uint16_t control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return (control & 0x0F00) == 0x0300;
}

// A constant or variable step operand (kind StepLocal, StepGlobal or
// StepConstant).
inline bool ExactStepOperand(const TRunModule* run, std::uint8_t kind, const decoded::TNumberStep& step,
                             ExactNumber& out)
{
    if (kind == decoded::StepConstant) {
        out = ExactNumber{step.N, step.Scale};
        return true;
    }
    const TTypedValue* variable = VariableSlot(run, kind == decoded::StepLocal, step.Index);
    return variable != nullptr && variable->Type == TypeNumber && !variable->IsObject() &&
           ExactNumberOfStorage(variable->Value, out.N, out.Scale);
}

// The decoder's steps of an expression (TNumberSteps) with exact numbers;
// false wherever a result is not exact in this form.
LV_ON_ONE_PAGE inline bool ExactSteps(const TRunModule* run, const decoded::TNumberSteps& steps, ExactNumber& out)
{
    if (steps.Negates && run->StopRequested())
        return false;
    ExactNumber stack[decoded::MaxNumberStack];
    // The last value kept.
    ExactNumber* top = stack - 1;
    for (const decoded::TNumberStep& step : steps.Steps) {
        if (step.Kind <= decoded::StepConstant) {
            if (!ExactStepOperand(run, step.Kind, step, *++top))
                return false;
            continue;
        }
        if (step.Kind == decoded::StepNegate) {
            if (top->N == 0)
                return false;  // -0
            top->N = -top->N;
            continue;
        }
        // A binary step on the last value kept and its second operand.
        ExactNumber y;
        if (step.Operand == decoded::OperandKept)
            y = *top--;
        else if (!ExactStepOperand(run, step.Operand, step, y))
            return false;
        const ExactNumber first = *top;
        bool ok;
        if (step.Kind == decoded::StepAdd)
            ok = ExactAdd(first, y, *top);
        else if (step.Kind == decoded::StepSubtract)
            ok = ExactAdd(first, ExactNumber{-y.N, y.Scale}, *top);
        else if (step.Kind == decoded::StepMultiply)
            ok = ExactMultiply(first, y, *top);
        else
            ok = ExactDivide(first, y, *top);
        if (!ok)
            return false;
    }
    out = stack[0];
    return true;
}

}  // namespace exact

// The decoder's steps of a number expression (TNumberSteps) evaluated
// exactly into the number's storage; false, with nothing done or reported,
// when the expression has none, a value is not exact, the FPU would round
// otherwise or the nesting is at its limit (DecodedNumber then runs, told
// that the steps were tried).
LV_ON_ONE_PAGE inline bool DecodedNumberBySteps(const TRunModule* run, const decoded::TNode* expression, std::uint8_t* storage)
{
    const decoded::TNumberSteps* steps = expression->Core->Numbers;
    exact::ExactNumber value;
    if (steps == nullptr || ExpressionNestingDepth + expression->Depth >= MaxExpressionDepth ||
        !exact::FpuGivesExactResults() || !exact::ExactSteps(run, *steps, value))
        return false;
    ScaledNumberStorage(storage, value.N, value.Scale);
    return true;
}
