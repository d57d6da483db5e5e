// SQLite allocates and frees small blocks on every step of every statement.
// In the program's heap they interleave with the records, strings and
// windows of the whole process, which fragments both and slows every
// allocation; a heap of its own keeps SQLite's blocks together.
#include "outside/bde/engine/sqlite_heap.h"
#include <sqlite3.h>
#include <windows.h>

namespace bde {
namespace {

HANDLE g_heap = nullptr;

void* HeapMalloc(int size) { return size > 0 ? HeapAlloc(g_heap, 0, static_cast<SIZE_T>(size)) : nullptr; }

void HeapRelease(void* p) {
  if (p) HeapFree(g_heap, 0, p);
}

void* HeapResize(void* p, int size) {
  if (size <= 0) return nullptr;
  return HeapReAlloc(g_heap, 0, p, static_cast<SIZE_T>(size));
}

int HeapBlockSize(void* p) { return p ? static_cast<int>(HeapSize(g_heap, 0, p)) : 0; }

int RoundUp(int size) { return (size + 7) & ~7; }  // the heap's own granularity

int HeapStart(void*) {
  if (!g_heap) g_heap = HeapCreate(0, 0, 0);
  return g_heap ? SQLITE_OK : SQLITE_NOMEM;
}

void HeapShutdown(void*) {}  // blocks may outlive sqlite3_shutdown; the heap goes with the process

}  // namespace

bool UsePrivateSqliteHeap() {
  static const sqlite3_mem_methods methods = {HeapMalloc, HeapRelease, HeapResize, HeapBlockSize,
                                              RoundUp,    HeapStart,   HeapShutdown, nullptr};
  return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}

}  // namespace bde
