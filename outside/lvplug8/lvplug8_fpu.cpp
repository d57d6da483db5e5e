// lvplug8.dll: the floating-point mode entries. The mode word is the
// abstract form of the run-time's control-word call (a set bit masks an
// exception); envSetFPMode translates it to and from the x87 control word
// and loads that word, so the caller's FPU really changes.
#include "outside/lvplug8/lvplug8.h"

#include "outside/lvplug8/lvplug8_state.h"

namespace {

// Abstract mode bits and their x87 control-word counterparts.
struct BitPair {
  DWORD mode;
  WORD x87;
};
constexpr BitPair kMaskBits[] = {
    {0x00001, 0x0020},  // inexact
    {0x00002, 0x0010},  // underflow
    {0x00004, 0x0008},  // overflow
    {0x00008, 0x0004},  // zero divide
    {0x00010, 0x0001},  // invalid operation
    {0x80000, 0x0002},  // denormal
    {0x40000, 0x1000},  // affine infinity
};
constexpr DWORD kPrecisionField = 0x30000;
constexpr DWORD kRoundingField = 0x300;

WORD ReadX87() {
  WORD word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void LoadX87(WORD word) {
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word));
}

DWORD ModeFromX87(WORD word) {
  DWORD mode = 0;
  for (const BitPair& bit : kMaskBits)
    if (word & bit.x87) mode |= bit.mode;
  switch (word & 0x300) {  // precision control: 00 24, 10 53, 11 64 bits
    case 0x000: mode |= 0x20000; break;
    case 0x200: mode |= 0x10000; break;
    default: break;  // 64 bits: 0
  }
  switch (word & 0xC00) {  // rounding: near, down, up, chop
    case 0x400: mode |= 0x100; break;
    case 0x800: mode |= 0x200; break;
    case 0xC00: mode |= 0x300; break;
    default: break;
  }
  return mode;
}

WORD X87FromMode(DWORD mode, WORD keep) {
  WORD word = keep & ~WORD(0x1F3F);
  word |= 0x0040;  // reserved bit, always set by FNINIT
  for (const BitPair& bit : kMaskBits)
    if (mode & bit.mode) word |= bit.x87;
  switch (mode & kPrecisionField) {
    case 0x20000: break;              // 24 bits
    case 0x10000: word |= 0x200; break;  // 53 bits
    default: word |= 0x300; break;     // 64 bits
  }
  switch (mode & kRoundingField) {
    case 0x100: word |= 0x400; break;
    case 0x200: word |= 0x800; break;
    case 0x300: word |= 0xC00; break;
    default: break;
  }
  return word;
}

}  // namespace

void NoteCallerFpu() { Plug.LastCallerFpuWord = ReadX87(); }

extern "C" {

DWORD WINAPI envGetFPMode() { return LVPLUG8_INTERFACE_VERSION; }

DWORD WINAPI envSetFPMode(DWORD value, DWORD mask) {
  ++Plug.SetFpuModeCalls;
  WORD current = ReadX87();
  if (mask != 0) {
    DWORD mode = (ModeFromX87(current) & ~mask) | (value & mask);
    LoadX87(X87FromMode(mode, current));
  }
  return ModeFromX87(ReadX87());
}

WORD WINAPI envDiagLastFPWord() { return Plug.LastCallerFpuWord; }

DWORD WINAPI envDiagSetFPModeCalls() { return Plug.SetFpuModeCalls; }

}  // extern "C"
