// lvlogview.exe "file" [/charset=OEM]: shows a log file of any size, read
// through a mapping of the file with an index of its line starts, painting
// only the lines in view. Starts at the last line. Text is in the Windows
// code page, or in the DOS one with /charset=OEM.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Holds the viewer's whole state in one global, filled by WinMain before the window exists and
// then read by the window procedure. WinMain maps the file, IndexLines records where lines begin,
// and the measured font gives the line height. Scrolling input in ViewProc ends in ScrollTo, which
// bounds TopLine and invalidates the window; WM_PAINT then decodes the lines in view through
// LineText. The mapping has to outlive the message loop, because painting reads straight from it.
struct TLogView {
    // Null when the file is empty or could not be mapped; Size is then 0, which keeps the loops
    // off the pointer.
    const char* Bytes = nullptr;
    std::size_t Size = 0;
    std::vector<std::size_t> Starts;  // offsets of the line starts
    UINT CodePage = CP_ACP;
    HFONT Font = nullptr;
    int LineHeight = 16;
    // Index into Starts of the line at the top of the window; ScrollTo keeps it in range.
    int TopLine = 0;
};
TLogView view;

constexpr std::size_t kShownLineLimit = 1024;  // characters drawn of one line

void IndexLines()
{
    // Pushed even for an empty file, so there is at least one line and LineText(0) is valid.
    view.Starts.push_back(0);
    for (std::size_t i = 0; i < view.Size; ++i)
        if (view.Bytes[i] == '\n' && i + 1 < view.Size)
            view.Starts.push_back(i + 1);
}

std::wstring LineText(int line)
{
    const std::size_t start = view.Starts[static_cast<std::size_t>(line)];
    // A line ends where the next one starts, and the last one at the end of the file; the loop
    // below then strips its CR and LF.
    std::size_t end = static_cast<std::size_t>(line) + 1 < view.Starts.size() ? view.Starts[line + 1] : view.Size;
    while (end > start && (view.Bytes[end - 1] == '\n' || view.Bytes[end - 1] == '\r'))
        --end;
    // Limited before the cast, so a huge file without newlines neither overflows int nor gets
    // decoded whole at each paint.
    const int count = static_cast<int>(std::min(end - start, kShownLineLimit));
    std::wstring wide(static_cast<std::size_t>(count), L' ');
    const int made = MultiByteToWideChar(view.CodePage, 0, view.Bytes + start, count, wide.data(), count);
    // Cuts the text to the units really made, which a multi-byte code page can leave below the
    // byte count; a failed conversion gives an empty line.
    wide.resize(static_cast<std::size_t>(std::max(made, 0)));
    return wide;
}

int VisibleLines(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // Counts whole lines, but at least 1, so that paging still moves in a window lower than one
    // line.
    return std::max(1, static_cast<int>(client.bottom / view.LineHeight));
}

void ScrollTo(HWND window, int line)
{
    // Callers may pass a line outside the file and rely on this clamp. With 100 lines and 30
    // visible the top line stays within 0 to 70.
    const int last = std::max(0, static_cast<int>(view.Starts.size()) - VisibleLines(window));
    view.TopLine = std::clamp(line, 0, last);
    // The page size makes the bar agree with the clamp: range 0 to 99 with page 30 lets the thumb
    // reach 99 - 30 + 1 = 70.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, static_cast<int>(view.Starts.size()) - 1,
                    static_cast<UINT>(VisibleLines(window)), view.TopLine, 0};
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A taller window lowers the last allowed top line, so the current one is clamped again and
    // the bar gets its new page size.
    case WM_SIZE: ScrollTo(window, view.TopLine); return 0;
    case WM_VSCROLL: {
        SCROLLINFO info{sizeof info, SIF_ALL};
        GetScrollInfo(window, SB_VERT, &info);
        int line = view.TopLine;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --line; break;
        case SB_LINEDOWN: ++line; break;
        case SB_PAGEUP: line -= VisibleLines(window); break;
        case SB_PAGEDOWN: line += VisibleLines(window); break;
        case SB_THUMBTRACK:
        // Taken from GetScrollInfo because the position inside wParam has just 16 bits, too few
        // for logs beyond 65535 lines.
        case SB_THUMBPOSITION: line = info.nTrackPos; break;
        case SB_TOP: line = 0; break;
        case SB_BOTTOM: line = static_cast<int>(view.Starts.size()); break;
        default: break;
        }
        ScrollTo(window, line);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // A positive delta means away from the user, hence the minus: one notch of 120 moves three
        // lines up.
        ScrollTo(window, view.TopLine - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    case WM_KEYDOWN: {
        const int page = VisibleLines(window);
        // Built anew at each key press, since the page steps depend on the current window height.
        const int moves[][2] = {{VK_UP, -1}, {VK_DOWN, 1}, {VK_PRIOR, -page}, {VK_NEXT, page}};
        for (const auto& move : moves)
            if (static_cast<int>(wParam) == move[0])
                ScrollTo(window, view.TopLine + move[1]);
        if (wParam == VK_HOME)
            ScrollTo(window, 0);
        if (wParam == VK_END)
            ScrollTo(window, static_cast<int>(view.Starts.size()));
        if (wParam == VK_ESCAPE)
            DestroyWindow(window);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HGDIOBJ old = SelectObject(dc, view.Font);
        // One line more than fits whole, to fill the partly visible strip at the bottom; the
        // minimum stops at the end of the file.
        const int last = std::min(static_cast<int>(view.Starts.size()), view.TopLine + VisibleLines(window) + 1);
        for (int line = view.TopLine; line < last; ++line) {
            const std::wstring text = LineText(line);
            TextOutW(dc, 4, (line - view.TopLine) * view.LineHeight, text.c_str(), static_cast<int>(text.size()));
        }
        SelectObject(dc, old);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The first argument (quoted or not) and whether /charset=OEM follows.
std::wstring ParseArguments(bool& oem)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring file;
    oem = false;
    // Starts at 1 to pass over the program's own name. The switch may stand before or after the
    // file, and further arguments are ignored. When splitting failed, the loop is skipped and the
    // name stays empty.
    for (int i = 1; arguments && i < count; ++i) {
        if (lstrcmpiW(arguments[i], L"/charset=OEM") == 0)
            oem = true;
        else if (file.empty())
            file = arguments[i];
    }
    LocalFree(arguments);
    return file;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    bool oem = false;
    const std::wstring file = ParseArguments(oem);
    view.CodePage = oem ? CP_OEMCP : CP_ACP;
    // Sharing for writing lets a log be opened while another program still holds it open to
    // append.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        MessageBoxW(nullptr, (L"Не удаётся открыть файл " + file).c_str(), L"lvlogview", MB_ICONERROR);
        return 1;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(handle, &size);
    // Windows refuses to map an empty file, so that case goes on without a mapping and shows one
    // empty line.
    HANDLE mapping = size.QuadPart > 0 ? CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    if (mapping) {
        view.Bytes = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        view.Size = view.Bytes ? static_cast<std::size_t>(size.QuadPart) : 0;
    }
    IndexLines();

    view.Font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                            L"Courier New");
    // The font is measured on the screen's context because there is no window yet; the height must
    // be known before VisibleLines divides by it.
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, view.Font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    view.LineHeight = std::max(1, static_cast<int>(metrics.tmHeight));
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);

    WNDCLASSW windowClass{CS_HREDRAW | CS_VREDRAW, ViewProc, 0, 0, instance, LoadIconW(nullptr, MAKEINTRESOURCEW(32512)),
                          LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr,
                          L"lvLogView"};
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"lvLogView", file.c_str(), WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT, 0,
                                800, 600, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    // Passing the line count asks for a place past the end, which the clamp turns into the last
    // page. It needs the window's real client height, hence after creation.
    ScrollTo(window, static_cast<int>(view.Starts.size()));
    MSG msg;
    // Comparing with 0 ends the loop on WM_QUIT and also on the -1 of a failed call.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (view.Bytes)
        UnmapViewOfFile(view.Bytes);
    if (mapping)
        CloseHandle(mapping);
    CloseHandle(handle);
    DeleteObject(view.Font);
    return 0;
}
