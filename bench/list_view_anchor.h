// The fair measure of a painted page: a plain Win32 list view in report mode
// with owner data (LVS_OWNERDATA), with the columns, widths, font and row
// count of the view it is compared with, in a window of the same width and
// as high as shows the view's rows a page, scrolled to the same top rows
// and painted after each, in the same Wine.
// Each page's rows are read by the caller's reader before the page is
// painted, so the anchor reads and paints as the view does. Not for the
// program: only the painting benchmarks use it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct TAnchorColumn {
    std::string Header;  // code page 1251
    int Width = 0;       // pixels
};

class TListViewAnchor {
public:
    // The texts of the rows from top on, as many as the page shows.
    using PageReader = std::function<void(int top, int rows, std::vector<std::vector<std::string>>& texts)>;

    TListViewAnchor(SIZE client, int pageRows, HFONT font, const std::vector<TAnchorColumn>& columns, int rows,
                    PageReader reader)
        : rows_(rows), reader_(std::move(reader))
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSA frameClass{};
        frameClass.lpfnWndProc = &FrameProc;
        frameClass.hInstance = GetModuleHandleA(nullptr);
        frameClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        frameClass.lpszClassName = "bench_list_view_anchor";
        RegisterClassA(&frameClass);
        RECT outer{0, 0, client.cx, client.cy};
        AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
        frame_ = CreateWindowA("bench_list_view_anchor", "list view anchor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                               GetModuleHandleA(nullptr), this);
        list_ = CreateWindowExA(0, WC_LISTVIEWA, "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LVS_REPORT | LVS_OWNERDATA |
                                    LVS_SHOWSELALWAYS,
                                0, 0, client.cx, client.cy, frame_, nullptr, GetModuleHandleA(nullptr), nullptr);
        SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        SendMessageA(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                     LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        for (size_t c = 0; c < columns.size(); ++c) {
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            column.cx = columns[c].Width;
            column.pszText = const_cast<char*>(columns[c].Header.c_str());
            column.iSubItem = int(c);
            SendMessageA(list_, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
        }
        SendMessageA(list_, LVM_SETITEMCOUNT, rows, LVSICF_NOINVALIDATEALL);
        // as high as shows the rows of the view's page (the fonts' rows differ in height)
        int height = client.cy;
        for (int tries = 0; tries < 4 && PageRows() != pageRows; ++tries) {
            height = std::max(ItemHeight(), height + (pageRows - PageRows()) * ItemHeight());
            SetWindowPos(list_, nullptr, 0, 0, client.cx, height, SWP_NOZORDER | SWP_NOMOVE);
        }
        UpdateWindow(list_);
    }
    ~TListViewAnchor()
    {
        if (frame_ != nullptr)
            DestroyWindow(frame_);
    }
    TListViewAnchor(const TListViewAnchor&) = delete;
    TListViewAnchor& operator=(const TListViewAnchor&) = delete;

    bool Created() const { return list_ != nullptr; }
    int PageRows() const { return std::max(1, int(SendMessageA(list_, LVM_GETCOUNTPERPAGE, 0, 0))); }

    // Seconds to read and paint the pages with these top rows, each scrolled
    // to and painted before the next.
    double PageThrough(const std::vector<int>& tops)
    {
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        // the cells of the first paint, before any page was read, count not
        CellsAsked = CellsMissing = 0;
        QueryPerformanceCounter(&start);
        for (int top : tops) {
            pageTop_ = top;
            page_.clear();
            // the page and the row cut off below it
            reader_(top, std::min(PageRows() + 1, rows_ - top), page_);
            // moved as a drag of the scroll box moves it, which paints
            // nothing yet (LVM_SCROLL paints the scrolled part at once under
            // Wine, so the page would be painted twice), then painted whole
            // once, as the view is
            SCROLLINFO position{sizeof position, SIF_POS};
            position.nPos = top;
            SetScrollInfo(list_, SB_VERT, &position, FALSE);
            SendMessageA(list_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::min(top, 0xFFFF)), 0);
            RedrawWindow(list_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            // the list view stops where its last page is full
            const int expected = std::min(top, std::max(0, rows_ - PageRows()));
            if (int(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0)) != expected)
                ++PagesMisplaced;
        }
        QueryPerformanceCounter(&end);
        return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    }

    int PagesMisplaced = 0;  // pages whose top row was not the one asked for
    int CellsAsked = 0;      // texts the list view asked for
    int CellsMissing = 0;    // of those, outside the page read

    // Every page shown at its row and painted from the rows read for it. A
    // repaint the desktop asks for on its own (another program's window
    // passing over) may ask for a row of the page before: a few such cells
    // in a hundred do not change what was measured.
    bool ShowedEveryPage() const
    {
        return PagesMisplaced == 0 && CellsAsked > 0 && CellsMissing * 100 <= CellsAsked;
    }

private:
    int ItemHeight() const
    {
        RECT item{LVIR_BOUNDS, 0, 0, 0};
        if (!SendMessageA(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)))
            return 16;
        return std::max(1, int(item.bottom - item.top));
    }

    void FillItem(LVITEMA& item)
    {
        if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0)
            return;
        ++CellsAsked;
        const int at = item.iItem - pageTop_;
        const std::string* text = nullptr;
        if (at >= 0 && at < int(page_.size()) && item.iSubItem < int(page_[at].size()))
            text = &page_[at][item.iSubItem];
        else if (at != -1)  // Wine's list view also asks for the row hidden under the header
            ++CellsMissing;
        const size_t length = text ? std::min(text->size(), size_t(item.cchTextMax - 1)) : 0;
        if (length > 0)
            std::memcpy(item.pszText, text->data(), length);
        item.pszText[length] = '\0';
    }

    static LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* anchor = reinterpret_cast<TListViewAnchor*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == WM_NOTIFY && anchor != nullptr) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->code == LVN_GETDISPINFOA) {
                anchor->FillItem(reinterpret_cast<NMLVDISPINFOA*>(lParam)->item);
                return 0;
            }
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND frame_ = nullptr;
    HWND list_ = nullptr;
    int rows_ = 0;
    PageReader reader_;
    int pageTop_ = 0;
    std::vector<std::vector<std::string>> page_;
};

}  // namespace bench
