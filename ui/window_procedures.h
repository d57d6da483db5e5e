// The two window procedures of the framework: the common target of every
// object's thunk, and the class procedure that binds a new handle to the
// object being created.
#pragma once

#include <windows.h>

class TWindowBase;

// Reached from a thunk's block stub with the address of the thunk's data
// word in ECX (first fastcall argument); EDX carries nothing. The remaining
// arguments and the stack clean-up are those of a window procedure.
LRESULT __fastcall ThunkWindowProc(TWindowBase** dataWord, void* unused, HWND hwnd, UINT message,
                                   WPARAM wParam, LPARAM lParam);

// Class procedure of every framework window class; the first message of a
// new window arrives here and binds it to the object announced in
// CreatingWindow.
LRESULT CALLBACK InitialWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The object whose handle is being made right now (nil otherwise).
extern TWindowBase* CreatingWindow;

// Called when a message handler let an exception escape; the exception never
// crosses into Windows. Tests and later parts may point it elsewhere.
using HandlerFailureHook = void (*)(TWindowBase* object, UINT message, const char* what);
extern HandlerFailureHook OnHandlerFailure;
