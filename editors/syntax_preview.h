// TSyntaxPreview: the sample script on the highlighting page of the
// settings dialog, a text editor without a file painted with every class
// in the scheme the page is editing, so that a changed colour shows before
// the dialog is confirmed.
#pragma once

#include "editors/anti_word.h"

class TSyntaxPreview : public TAntiWord {
public:
    // Covers a block of the parent dialog's character grid (column, line,
    // height in grid lines, width in characters); without a parent the
    // rectangle (0,0)-(100,100). The scheme stays the caller's.
    TSyntaxPreview(TWindowBase* parent, const THighlightScheme* scheme, const std::string& name, int column,
                   int line, int height, int width);

    const char* ClassName() override { return "zelSyntaxPreview"; }
    bool Dispatch(TMessage& msg) override;
    bool CanClose() override { return true; }
    // Fills the sample text instead of reading a file.
    bool RunExchange(const std::string& fileName, int format) override;
    // Every key stays with the control.
    virtual LRESULT GetDlgCode() { return DLGC_WANTALLKEYS; }
};
