// Placement of the interpreter's innermost functions (those run for every
// statement or operand of a loop).
//
// Under a user-mode x86 emulator (as 32-bit Wine runs on a non-x86 host),
// translated code is chained jump to jump only within one 4 KiB page; a
// jump across a page boundary inside a hot loop costs a look-up on every
// pass, so the speed of a loop came to depend on where the linker happened
// to put such a function. Each of them (smaller than a page) starts on a
// page of its own and so never spans two; on real x86 this only costs the
// padding.
#pragma once

#define LV_ON_ONE_PAGE __attribute__((aligned(4096)))
