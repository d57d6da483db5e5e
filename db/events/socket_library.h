// The socket library lvsock.dll of the server's event and lock service,
// bound by name, and one request over it: connect (with retries and
// growing pauses), write the request, read the answer into the same buffer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/short_str.h"

// Size of the buffer a request and its answer share.
constexpr uint32_t kRequestBufferSize = 1024;

HMODULE LoadSocketLibrary();
// -1 when the library or an entry is missing, else LvSocketInit's answer.
int32_t BindSocketLibrary();
// -1 when not loaded, else LvSocketExit's answer.
int32_t UnbindSocketLibrary();
bool IsSocketLibraryLoaded();
// This client's ID for the server's lock and change requests, with the
// connection through which the server watches the client (its locks end
// with it); empty when the library offers no watch (LvSocketWatch is ours).
// watched: whether the server holds the watch (a refused or lost one is
// asked for again by calling again; the ID stays). dropped: a watch held
// before was lost, and the server gave back the locks the client held.
std::string WatchSocketClient(const ShortStr& host, int32_t port, bool* watched = nullptr, bool* dropped = nullptr);
// The nul-terminated request in buffer is sent; true when the answer was
// read (the buffer then holds it, nul-terminated).
bool SocketRequest(char* buffer, uint32_t size, const ShortStr& host, int32_t port);
