// The vectored handler for floating-point faults and their deferred report.
#include "ui/fpu_faults.h"

#include "core/message_box.h"
#include "core/res_text.h"

void (*RestoreFpuModeAfterFault)() = nullptr;

namespace {

PVOID HandlerCookie = nullptr;
volatile DWORD PendingCode = 0;

// x87 exception bits: the same positions in the status word (flags) and
// the control word (masks), plus the stack fault and summary bits.
constexpr WORD kX87ExceptionBits = 0x3F;
constexpr WORD kX87StatusClear = 0x3F | 0x40 | 0x80;  // flags, stack fault, error summary

uint16_t TextOf(DWORD code) {
  switch (code) {
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return kTextFpuZeroDivide;
    case EXCEPTION_FLT_OVERFLOW: return kTextFpuOverflow;
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_STACK_CHECK: return kTextFpuInvalid;
    default: return kTextFpuOther;
  }
}

}  // namespace

bool IsFloatingPointFault(DWORD code) {
  switch (code) {
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
      return true;
    default:
      return false;
  }
}

LONG CALLBACK FpuFaultHandler(EXCEPTION_POINTERS* info) {
  if (!info || !info->ExceptionRecord || !IsFloatingPointFault(info->ExceptionRecord->ExceptionCode))
    return EXCEPTION_CONTINUE_SEARCH;
  if (PendingCode == 0) PendingCode = info->ExceptionRecord->ExceptionCode;
  CONTEXT* context = info->ContextRecord;
  if (context) {
    // The pending exception is dropped and all exceptions masked, so the
    // instruction that found it runs again and completes; the report
    // unmasks them again.
    context->FloatSave.StatusWord &= ~DWORD(kX87StatusClear);
    context->FloatSave.ControlWord |= kX87ExceptionBits;
    // The FXSAVE image (control word at offset 0, status word at 2) is what
    // Windows restores when the context carries it.
    auto* image = reinterpret_cast<WORD*>(context->ExtendedRegisters);
    image[0] |= kX87ExceptionBits;
    image[1] &= WORD(~kX87StatusClear);
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallFpuFaultHandler() {
  if (!HandlerCookie) HandlerCookie = AddVectoredExceptionHandler(1, &FpuFaultHandler);
}

void RemoveFpuFaultHandler() {
  if (HandlerCookie) RemoveVectoredExceptionHandler(HandlerCookie);
  HandlerCookie = nullptr;
}

DWORD PendingFpuFault() { return PendingCode; }

bool ReportPendingFpuFault() {
  DWORD code = PendingCode;
  if (code == 0) return false;
  PendingCode = 0;
  if (RestoreFpuModeAfterFault) RestoreFpuModeAfterFault();
  ShowErrorBox(nullptr, LoadResString(TextOf(code)).View());
  return true;
}
