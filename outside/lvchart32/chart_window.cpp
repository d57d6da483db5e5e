// lvchart32.dll: the control's window: painting through a memory bitmap and
// the right-click menu that changes the gallery type and the legend.
#include "outside/lvchart32/chart_state.h"

namespace {

// cfxCreate spells the same name as a literal, and ChartOf compares against this one, so they must
// be changed together.
constexpr char kClassName[] = "LvChart32Control";
bool Registered = false;

// The control window owns the menu, so a choice arrives there as WM_COMMAND and is carried out by
// Command. Expects at in screen coordinates.
void ShowMenu(TChartState &chart, POINT at)
{
    HMENU menu = CreatePopupMenu();
    struct Item {
        std::uint32_t gallery;
        const wchar_t *text;
    };
    static const Item items[] = {{kGalleryLines, L"Линии"},          {kGalleryBars, L"Гистограмма"},
                                 {kGalleryMarkers, L"Линии с точками"}, {kGalleryPie, L"Круговая"},
                                 {kGalleryArea, L"С областями"}};
    const std::uint32_t gallery = chart.Style & 0xFF;
    for (const Item &item : items)
        AppendMenuW(menu, MF_STRING | (item.gallery == gallery ? MF_CHECKED : 0), kChartMenuGallery + item.gallery,
                    item.text);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (chart.Style & kStyleLegend ? MF_CHECKED : 0), kChartMenuLegend, L"Легенда");
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, chart.Window, nullptr);
    DestroyMenu(menu);
}

// Changes only the style word, where cfxGetProp will report the user's choice. Other ids are
// ignored without a repaint.
void Command(TChartState &chart, WORD id)
{
    if (id == kChartMenuLegend)
        chart.Style ^= kStyleLegend;
    else if (id > kChartMenuGallery && id <= kChartMenuGallery + kGalleryXY)
        chart.Style = (chart.Style & ~0xFFu) | (id - kChartMenuGallery);
    else
        return;
    InvalidateRect(chart.Window, nullptr, FALSE);
}

void Paint(TChartState &chart)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(chart.Window, &ps);
    RECT client{};
    GetClientRect(chart.Window, &client);
    HDC memory = CreateCompatibleDC(dc);
    // Made from the window's device context, because a fresh memory one holds a monochrome bitmap.
    // The size is kept at 1 or more for an empty client area.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right > 0 ? client.right : 1, client.bottom > 0 ? client.bottom : 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    DrawChart(chart, memory, client);
    // The finished picture is copied in one step, so the user does not see the chart being built
    // up.
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory device context before it is deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(chart.Window, &ps);
}

LRESULT CALLBACK ChartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *chart = static_cast<TChartState *>(reinterpret_cast<CREATESTRUCTA *>(lParam)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(chart));
    }
    auto *chart = reinterpret_cast<TChartState *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE or after the state is freed have no chart to work on.
    if (!chart)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    // Claims the erase as done; Paint fills the whole client area, and erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(*chart); return 0;
    // Uses the window argument, since this message can arrive during creation, before cfxCreate
    // has stored the handle in the state.
    case WM_SIZE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_CONTEXTMENU: {
        // Coordinates are signed because a screen left of or above the main one has negative
        // positions.
        POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
        // The menu was asked for by keyboard, so there is no mouse position; it opens at the
        // control's top left corner.
        if (lParam == -1) {
            at = {0, 0};
            ClientToScreen(window, &at);
        }
        ShowMenu(*chart, at);
        return 0;
    }
    case WM_COMMAND: Command(*chart, LOWORD(wParam)); return 0;
    case WM_NCDESTROY:
        // Cleared before the delete so that ChartOf and later messages find no state instead of a
        // freed one.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete chart;
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// Finds the module through the address of this very function, so no handle has to be saved in
// DllMain. The reference count is left unchanged, so the lookup does not keep the DLL loaded.
HINSTANCE ChartModule()
{
    static const HMODULE module = [] {
        HMODULE m = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ChartModule), &m);
        return m;
    }();
    return module;
}

// May be called for each new control; after the first success it does nothing. A failed attempt
// leaves Registered false, so the next call tries again.
bool RegisterChartClass()
{
    if (Registered)
        return true;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ChartProc;
    wc.hInstance = ChartModule();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    Registered = RegisterClassA(&wc) != 0;
    return Registered;
}

void UnregisterChartClass()
{
    if (Registered)
        UnregisterClassA(kClassName, ChartModule());
    Registered = false;
}

TChartState *ChartOf(std::uint32_t control)
{
    HWND window = reinterpret_cast<HWND>(std::uintptr_t(control));
    char name[32] = {};
    // The class name is checked before the user data is read, because in another kind of window
    // that slot could hold anything.
    if (!control || !IsWindow(window) || !GetClassNameA(window, name, sizeof name) || lstrcmpA(name, kClassName) != 0)
        return nullptr;
    return reinterpret_cast<TChartState *>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Looks up without inserting, so reading an unset text adds no entry. The returned reference may
// point into the map, so it must not be kept across a change to that text.
const std::string &TChartState::Text(std::int32_t property, std::int32_t index) const
{
    static const std::string none;
    const auto list = Texts.find(property);
    if (list == Texts.end())
        return none;
    const auto it = list->second.find(index);
    return it == list->second.end() ? none : it->second;
}
