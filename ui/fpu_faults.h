// Floating-point faults of the program's own code. The program runs with
// invalid operation, zero divide and overflow unmasked; on x86 such a fault
// is a structured exception, which a C++ handler never sees. The handler
// installed here lets the faulting instruction finish with the masked
// (infinite or NaN) result, notes the fault, and the framework reports it
// as an error box where it reports failed handlers: after the message that
// caused it has been dispatched. The process goes on.
#pragma once

#include <windows.h>

#include <cstdint>

// Installs the handler once (a second call does nothing).
void InstallFpuFaultHandler();
void RemoveFpuFaultHandler();

// The handler itself, reachable for tests: EXCEPTION_CONTINUE_EXECUTION for
// the floating-point faults it takes, EXCEPTION_CONTINUE_SEARCH otherwise.
LONG CALLBACK FpuFaultHandler(EXCEPTION_POINTERS* info);
// One of the seven floating-point exception codes.
bool IsFloatingPointFault(DWORD code);

// The exception code of the fault noted since the last report, 0 for none.
DWORD PendingFpuFault();
// When a fault is pending: the program's floating-point mode is restored
// (RestoreFpuModeAfterFault), the fault is cleared and shown in an error
// box. True when there was one.
bool ReportPendingFpuFault();

// Puts the control word back after a fault; the plug-in binding points it
// at its "make sure of the program mode". Nil: left as the handler set it.
extern void (*RestoreFpuModeAfterFault)();

// Text ids of the reports, by kind of fault (program's own string table).
inline constexpr uint16_t kTextFpuZeroDivide = 9801;
inline constexpr uint16_t kTextFpuOverflow = 9802;
inline constexpr uint16_t kTextFpuInvalid = 9803;
inline constexpr uint16_t kTextFpuOther = 9804;
