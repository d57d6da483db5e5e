// What the cells and controls of a filled blank ask of the window they lie
// on, the viewing machine: its fonts and grid, the current element, the
// blank's key and click events, the archive dialog, its commands, its
// status bar and the ids of its controls. The viewing machine implements
// it; tests put a spy in its place.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class TFieldElementView;
class TUniversalEditor;

// Messages a cell sends to the viewing machine (its parent window).
enum : UINT {
    kMsgCellNext = 2025,        // wParam key: Tab or Enter, go to the next field
    kMsgCellPrevious = 2026,    // Shift+Tab
    kMsgCellInvalid = 2027,     // posted: wParam focus window (low 16 bits), lParam the field
    kMsgCellForward = 2028,     // forwarded unchanged, its answer returned
    kMsgCellCurrent = 2038,     // wParam 0 focus gained, 1 typed into; lParam the field
    kMsgCellHover = 2041,       // lParam the field
    kMsgCellSkipValidation = 2042,
    kMsgCellMove = 2044,        // wParam x, lParam y of the cell window
    kMsgButtonClick = 2046,     // wParam the button's command id
    kMsgCheckboxClick = 2047,   // wParam the check box's command id
    kMsgViewerQuery = 1525,
    kMsgHelpContextQuery = 1527,
};
// The pop-up button's command.
inline constexpr std::uint16_t kCellPopupCommand = 666;

class TViewerHost {
public:
    // The window objects that implement it may throw from their destructors.
    virtual ~TViewerHost() noexcept(false) = default;
    // The window the cells lie on; its grid, metrics and line gap place them.
    virtual TUniversalEditor& HostEditor() = 0;
    // The text font, bold for buttons.
    virtual HFONT CellFont(bool bold) = 0;
    virtual LOGFONTA CellLogFont(bool bold) = 0;
    // A cell or control gained (true) or lost the focus.
    virtual void CellFocusChanged(bool /*focused*/) {}
    // The blank's event of a click or change, with the element's name and text.
    virtual bool FireEvent(const std::string& /*event*/, const std::string& /*name*/, const std::string& /*text*/)
    {
        return false;
    }
    // The id of the next control window.
    std::int32_t NextCommandId() { return commandCounter_++; }
    // A key offered to the blank's key events; true when one took it.
    virtual bool KeyEvent(unsigned /*key*/, const std::string& /*field*/, const std::string& /*line*/)
    {
        return false;
    }
    // A function field's routine run around the blank's program; true when
    // it gave the field a new value.
    virtual bool RunFieldFunction(TFieldElementView& /*field*/) { return false; }
    // F5 in a cell: the blank's archive with its dialog.
    virtual void OpenArchive() {}
    virtual bool HostCommand(std::uint16_t /*command*/) { return false; }
    virtual bool HostCommandEnabled(std::uint16_t /*command*/) { return false; }
    virtual void StatusChanged() {}
    // The running calculation or pick: nothing else may start meanwhile.
    bool Busy = false;

private:
    std::int32_t commandCounter_ = 7000;
};
