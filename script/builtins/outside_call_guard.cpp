// A vectored handler, armed only for the call on this thread, sends the
// faulting thread back to the call's start.
#include "script/builtins/outside_call_guard.h"

#include <windows.h>

#include "ui/fpu_faults.h"

namespace {

constexpr DWORD MsvcCppException = 0xE06D7363;

void* RescuePoint[5];
void* SavedHandlerChain = nullptr;
volatile bool Armed = false;
DWORD ArmedThread = 0;

void* HandlerChain()
{
    void* head = nullptr;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

[[noreturn]] void Rescue()
{
    // Frames the outside code registered lie below the rescue point.
    asm volatile("movl %0, %%fs:0" : : "r"(SavedHandlerChain) : "memory");
    __builtin_longjmp(RescuePoint, 1);
}

bool IsFault(DWORD code)
{
    // Errors only, not notices.
    return (code & 0xC0000000u) == 0xC0000000u && code != MsvcCppException && !IsFloatingPointFault(code);
}

LONG CALLBACK OutsideFault(EXCEPTION_POINTERS* info)
{
    if (!Armed || GetCurrentThreadId() != ArmedThread || info == nullptr || info->ExceptionRecord == nullptr ||
        info->ContextRecord == nullptr || !IsFault(info->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    Armed = false;
    CONTEXT* context = info->ContextRecord;
    context->Esp = ((context->Esp - 512) & ~DWORD(15)) - 4;
    context->Eip = reinterpret_cast<DWORD>(&Rescue);
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

bool CallOutsideGuarded(void (*call)(void* context), void* context)
{
    PVOID handler = AddVectoredExceptionHandler(1, &OutsideFault);
    if (handler == nullptr) {
        call(context);
        return true;
    }
    SavedHandlerChain = HandlerChain();
    ArmedThread = GetCurrentThreadId();
    volatile bool finished = false;
    if (__builtin_setjmp(RescuePoint) == 0) {
        Armed = true;
        call(context);
        Armed = false;
        finished = true;
    }
    Armed = false;
    RemoveVectoredExceptionHandler(handler);
    return finished;
}
