// SQLite's memory comes from a heap of the engine's own.
#pragma once

namespace bde {

// Hands SQLite a private Windows heap. Only possible before SQLite's first
// use; false when SQLite refused (it then keeps its default allocator).
bool UsePrivateSqliteHeap();

}  // namespace bde
