// Per-object window procedures: small executable stubs that carry a window
// object's address and jump to the framework's common window procedure, so a
// message reaches its object without looking anything up on the way in.
#pragma once

#include <windows.h>

class TWindowBase;

// A thunk's address used as a window procedure; nil when none could be made.
using InstanceThunk = WNDPROC;

// Hands out a thunk bound to the object; nil when no executable memory could
// be committed.
InstanceThunk AllocInstanceThunk(TWindowBase* object);
// Returns a thunk to the free list (it is the next one handed out); nil is
// ignored.
void FreeInstanceThunk(InstanceThunk thunk);
// The object a thunk carries (nil for a nil thunk).
TWindowBase* ThunkObject(InstanceThunk thunk);
// Number of 4096-byte thunk blocks committed so far (they are never freed).
int ThunkBlockCount();

// Layout of a thunk block; the stubs are 32-bit x86 code.
inline constexpr int kThunkBlockSize = 4096;
inline constexpr int kThunkStubOffset = 4;    // after the link to the previous block
inline constexpr int kFirstThunkOffset = 10;  // after the block stub (pop ecx; jmp rel32)
inline constexpr int kThunkSize = 9;          // call rel32 to the stub, then the data word
// 314 thunks a block (they end at byte 2835); the rest of the block stays unused.
inline constexpr int kThunksPerBlock = 314;
