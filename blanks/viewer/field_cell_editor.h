// TFieldCellEditor: the small universal editor that lies exactly over one
// input field of a filled blank. It takes the field's font and alignment,
// keeps the entry rules of numbers, dates and times, shows the field's
// pop-up button, and hands navigation keys and focus changes to the
// viewing machine as messages (blanks/viewer/viewer_host.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "blanks/editor/universal_editor.h"
#include "blanks/viewer/viewer_host.h"
#include "ui/field_buttons.h"

class TFieldElementView;
class TFieldCellEditor;

// The field's pop-up button beside the cell (command 666).
class TCellPopupButton : public TBitmapButton {
public:
    TCellPopupButton(TWindowBase* parent, HBITMAP bitmap, TFieldCellEditor* owner);
    TFieldCellEditor* Owner = nullptr;
    bool Dispatch(TMessage& msg) override;
};

class TFieldCellEditor : public TUniversalEditor {
public:
    // The window is not created yet; the field creates and shows it.
    TFieldCellEditor(TViewerHost& host, TFieldElementView& field);
    ~TFieldCellEditor() noexcept(false) override;

    bool Asterisks = false;
    bool ClickFocus = false;
    bool SkipValidation = false;
    bool MultiLine = false;
    RECT FieldRect{};  // X, Y, W, H of the field when the editor was made
    TFieldElementView* Field = nullptr;
    TCellPopupButton* Button = nullptr;
    TViewerHost& Host;

    bool IsEntryValid();
    // 0 editing, 1 showing; the previous asterisks flag.
    bool SetDisplayMode(int mode);
    void SelectForEntry();
    // The text the cell shows on a row (from 1), for printing and export.
    std::string RowText(int row);
    void ShowTypedValue();
    // Draws the cell's rows into the field's rectangle on a page, placed
    // by the page's own grid: the cell editor base takes the host's print
    // metrics and paints every line.
    void PrintPaint(HDC dc, const TCellMetrics& page);
    // Window rectangle (left, top, width, height) over the field.
    RECT CellWindowRect();
    // Shows or hides the pop-up button (made on first need).
    void ShowButton(bool show);
    void PlaceButton();
    // F2 and the button: the field's pick by input type.
    bool RunPick();
    // The first line's text.
    std::string FirstLine();
    void SetFirstLine(const std::string& text);
    bool IsNumberCell() const;
    bool IsDateTimeCell() const;

    // ---- universal editor
    const char* ClassName() override { return "LvFieldCell"; }
    void AfterCreate() override;
    bool Dispatch(TMessage& msg) override;
    void Paint(HDC dc, PAINTSTRUCT& paint) override;
    void WMKeyDown(TMessage& msg) override;
    void WMChar(TMessage& msg) override;
    void WMMouseWheel(TMessage& msg) override;
    bool HandleCommand(std::uint16_t command) override;
    bool CommandEnabled(std::uint16_t command) override;
    bool SetCaret(int column, int line, bool absolute = false, int step = csNormal) override;
    void DrawLine(HDC dc, int32_t line) override;
    // The margins follow the metrics (the page's while printing).
    void MetricsChanged() override;
    bool NoFinalLineEnd() override { return true; }
    bool AcceptLineText(const std::string& candidate, int line) override;
    bool LineFull(int limit) override;
    void SetModified(bool modified) override;
    bool InsertTypedChar(char ch) override;
    bool CheckRoomForChar(const std::string& line, char ch) override;
    // An empty first line of a date cell becomes today, of a time cell 00:00:00.
    void PackLists();
    void TakeHostFont();

protected:
    void OnSetFocus() override;
    void OnKillFocus() override;
    void StatusChanged() override;

private:
    bool printing_ = false;
    void SendToHost(UINT message, WPARAM wParam, LPARAM lParam);
    bool DateTimeKey(unsigned key);
    bool NumberChar(char ch);
    void ApplyMargins();
    int VisibleColumns();
};

// The date picture the date and time cells keep their separators by.
std::string CellEntryPicture();
