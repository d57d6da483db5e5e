// Buttons and check boxes of a filled blank: real Windows controls placed
// over the element's cells of the viewing machine. A click runs the blank
// event the element names; keys move between the blank's input elements;
// the check box's state travels with the blank's field values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "blanks/elements/button_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/viewer/element_view.h"
#include "blanks/viewer/viewer_host.h"
#include "ui/controls.h"

class TButtonElementView;
class TCheckboxElementView;

class TButtonWindow : public TPushButtonControl {
public:
    TButtonWindow(TViewerHost& host, std::uint8_t option, TButtonElementView& element, const std::string& caption,
                  std::int32_t id);
    TViewerHost& Host;
    TButtonElementView* Element = nullptr;
    bool OwnerDrawn = false, Classic = false, Tracking = false, Hot = false;
    bool Dispatch(TMessage& msg) override;
    void DrawButton(const DRAWITEMSTRUCT& item);
};

class TCheckboxWindow : public TCheckBoxControl {
public:
    TCheckboxWindow(TViewerHost& host, TCheckboxElementView& element, const std::string& caption, std::int32_t id);
    TViewerHost& Host;
    TCheckboxElementView* Element = nullptr;
    bool Dispatch(TMessage& msg) override;
};

class TButtonElementView : public TButtonElement, public TElementView {
public:
    using TButtonElement::TButtonElement;
    ~TButtonElementView() override;

    std::int32_t CommandId = 0;
    // Made by the blank's code while it is filled: a recalculation drops it.
    bool AddedAtRunTime = false;
    TButtonWindow* Window = nullptr;
    std::int32_t SavedX = -1, SavedY = -1;
    TViewerHost* Host = nullptr;

    // Option bit 0: owner-drawn (also with a picture); bit 1: multi-line.
    bool MakeButtonWindow(TViewerHost& host, std::uint8_t option);
    bool ButtonViewKey(unsigned key);
    void ButtonViewClick(std::int32_t id);
    void RestorePosition();
    void PlaceWindow();

    bool ExchangeValue(int, TArchiveRecord&) override { return false; }
    void RefreshControl() override;
    bool TakeFocus() override;
};

class TCheckboxElementView : public TCheckboxElement, public TElementView {
public:
    using TCheckboxElement::TCheckboxElement;
    ~TCheckboxElementView() override;

    std::int32_t CommandId = 0;
    TCheckboxWindow* Window = nullptr;
    std::uint8_t State = 0;
    void* ValueLink = nullptr;  // the viewing machine's, not owned
    bool UserChanged = false;
    std::int32_t SavedX = -1, SavedY = -1;
    TViewerHost* Host = nullptr;

    bool MakeCheckboxWindow(TViewerHost& host);
    bool CheckboxViewKey(unsigned key);
    void CheckboxViewClick(std::int32_t id);
    bool CheckboxState() const { return State != 0; }
    void SetCheckboxState(bool checked);
    // 14001 checked, 14000 unchecked, after the window's mark is read.
    std::string CheckboxStateText();
    // The state from the window.
    bool ReadControl();
    void RestorePosition();
    void PlaceWindow();

    // Give: a logical value named by the variable; take: the last logical
    // value of that exact name, unchecked without one.
    bool ExchangeValue(int direction, TArchiveRecord& record) override;
    void RefreshControl() override;
    bool TakeFocus() override;
    bool Changed() const override { return UserChanged; }
    void SetChanged(bool changed) override { UserChanged = changed; }
};
