// The formulae window of a blank: TBlankFormulaeFrame holding
// TBlankFormulae, a text-only editor over a copy of the blank's formulae
// lines. The copy goes back into the blank when the blank is saved, run in
// a viewer or closed; whole-blank commands are passed to the blank editor,
// and any change shows at once as a change of the blank.
#pragma once

#include <memory>

#include "blanks/editor/uni_editor_frame.h"

class TBlankEditor;

class TBlankFormulae : public TUniversalEditor {
public:
    TBlankFormulae(TWindowBase* parent, TBlankEditor* blankEditor);
    ~TBlankFormulae() noexcept(false) override;

    TBlankEditor* BlankEditor = nullptr;  // not owned; cleared when the link closes

    const char* ClassName() override { return "BlankFormulae"; }
    bool HandleCommand(uint16_t command) override;
    bool CommandEnabled(uint16_t command) override;
    void WMKeyDown(TMessage& msg) override;
    // Alt with a key runs a blank or source-text action bound to it first.
    bool Dispatch(TMessage& msg) override;
    // The formulae window's menu command set: formulae, blank and source actions.
    int ActionMenuSet() const override { return 9; }
    void WMChar(TMessage& msg) override;
    std::string DocumentPath() override;

    // The blank's formulae lines into this editor, and back.
    void LoadFromBlank();
    void StoreToBlank();
    // The blank is modified whenever it or this copy is.
    void SyncBlankModified();

private:
    // True when a blank or source-text action took the key.
    bool RunActionShortcut(std::uint16_t key);
};

class TBlankFormulaeFrame : public TUniEditorFrame {
public:
    TBlankFormulaeFrame(TWindowBase* parent, TBlankEditor* blankEditor);
    const char* ClassName() override { return "BlankFormulaeFrame"; }
    void FillClassInfo(WNDCLASSEXA& info) override;
    TBlankFormulae* Formulae() { return static_cast<TBlankFormulae*>(Editor); }
};

// The link between a blank editor and the window that edits its formulae.
class TFormulaeLink {
public:
    virtual ~TFormulaeLink() = default;
    virtual HWND WindowHandle() = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void Activate() = 0;
    virtual void TakeBack() = 0;
    virtual bool IsModified() = 0;
    virtual void SetModified(bool modified) = 0;
};

// The built-in formulae window as an MDI child beside the blank editor.
class TBuiltinFormulaeLink : public TFormulaeLink {
public:
    explicit TBuiltinFormulaeLink(TBlankEditor& owner) : owner_(owner) {}
    HWND WindowHandle() override;
    bool Open() override;
    void Close() override;
    void Activate() override;
    void TakeBack() override;
    bool IsModified() override;
    void SetModified(bool modified) override;
    TBlankFormulaeFrame* Frame = nullptr;

private:
    TBlankEditor& owner_;
};

// The outside editor's link when the program uses that editor (nil
// answers mean the built-in window); set by the text editors.
extern std::unique_ptr<TFormulaeLink> (*OutsideFormulaeLink)(TBlankEditor& owner);
std::unique_ptr<TFormulaeLink> CreateFormulaeLink(TBlankEditor& owner);
