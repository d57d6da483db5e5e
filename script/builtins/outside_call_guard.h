// Calls into outside code (libraries scripts name, the barcode library)
// with a fault inside them caught: the program goes on, the call answers
// that it faulted.
#pragma once

// Runs call(context) on this thread; false when it raised a fault (access
// violation and the like). C++ exceptions and floating-point faults are
// left to their own handlers.
bool CallOutsideGuarded(void (*call)(void* context), void* context);
