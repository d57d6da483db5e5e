// The reference program of the start-up benchmark: registers a class,
// shows one top-level window and runs a message loop, nothing else.
#include <windows.h>

namespace {

LRESULT CALLBACK MinWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        // Makes GetMessageA return 0, which ends the loop in WinMain; a WM_CLOSE leads here
        // because DefWindowProcA destroys the window.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MinWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    // startup_bench.cpp searches for the window by this class name, and CreateWindowA below
    // repeats it, so all three must stay equal.
    windowClass.lpszClassName = "LvStartupMinWindow";
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowA("LvStartupMinWindow", "Minimal window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    // Tests for above 0 rather than nonzero: GetMessageA returns -1 on an error, which would
    // otherwise keep the loop running.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
