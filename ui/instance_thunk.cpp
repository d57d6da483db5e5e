// Allocation of the per-object window-procedure thunks in blocks of
// executable memory, recycled through a free list.
#include "ui/instance_thunk.h"

#include <cstdint>
#include <cstring>

#include "ui/window_procedures.h"

namespace {

// Blocks are kept for the life of the process: a window procedure address
// may still be called by Windows for a moment after its object is gone.
uint8_t* lastBlock = nullptr;
// Head of the free list; a free thunk's data word links to the next one.
uint8_t* freeThunk = nullptr;
int blockCount = 0;

void WriteRel32(uint8_t* at, const void* target) {
  // Relative to the end of the 4-byte displacement.
  int32_t rel = int32_t(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(at + 4));
  std::memcpy(at, &rel, 4);
}

void* DataWordOf(uint8_t* thunk) { return thunk + 5; }

bool CommitBlock() {
  auto* block = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, kThunkBlockSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  if (!block) return false;
  std::memcpy(block, &lastBlock, 4);
  lastBlock = block;
  ++blockCount;
  // Block stub: pop the thunk's data-word address (pushed by its call) into
  // ECX, then jump to the common procedure, which takes it as its first
  // register argument.
  uint8_t* stub = block + kThunkStubOffset;
  stub[0] = 0x59;
  stub[1] = 0xE9;
  WriteRel32(stub + 2, reinterpret_cast<const void*>(&ThunkWindowProc));
  for (int i = 0; i < kThunksPerBlock; ++i) {
    uint8_t* thunk = block + kFirstThunkOffset + i * kThunkSize;
    thunk[0] = 0xE8;
    WriteRel32(thunk + 1, stub);
    std::memcpy(DataWordOf(thunk), &freeThunk, 4);
    freeThunk = thunk;
  }
  FlushInstructionCache(GetCurrentProcess(), block, kThunkBlockSize);
  return true;
}

}  // namespace

InstanceThunk AllocInstanceThunk(TWindowBase* object) {
  if (!freeThunk && !CommitBlock()) return nullptr;
  uint8_t* thunk = freeThunk;
  std::memcpy(&freeThunk, DataWordOf(thunk), 4);
  std::memcpy(DataWordOf(thunk), &object, 4);
  return reinterpret_cast<InstanceThunk>(thunk);
}

void FreeInstanceThunk(InstanceThunk thunk) {
  if (!thunk) return;
  auto* bytes = reinterpret_cast<uint8_t*>(thunk);
  std::memcpy(DataWordOf(bytes), &freeThunk, 4);
  freeThunk = bytes;
}

TWindowBase* ThunkObject(InstanceThunk thunk) {
  if (!thunk) return nullptr;
  TWindowBase* object;
  std::memcpy(&object, DataWordOf(reinterpret_cast<uint8_t*>(thunk)), 4);
  return object;
}

int ThunkBlockCount() { return blockCount; }
