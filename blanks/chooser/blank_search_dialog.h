// Finding a blank of the blank list by a mask on its title or its file
// name; the chooser then goes to the picked blank.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "ui/dialog.h"

class TBlankChooser;
class TButtonGroup;
class TInputField;
class TListViewField;

// One blank found: its file name part and its stored section and title
// (both variants joined with "~").
struct TFoundBlank {
    std::string FileName, Section, Title;
};

#pragma pack(push, 1)
// The dialog's transfer record, in the order of its controls.
struct TFindBlankData {
    ShortStr Text;               // the search text, "*" to start with
    std::uint16_t ListWord = 0;  // the found list's own transfer
    std::uint16_t Mode = 0;      // 0 by title, 1 by file name
};
#pragma pack(pop)

// A text without "*" gets one before and after it; one with "*" stays.
void MakeSearchMask(ShortStr& text);
// The cached blanks whose stored title (byTitle) or file name matches the
// masks (";" between them, any case), in cache order; false without a cache.
bool CollectFoundBlanks(std::vector<TFoundBlank>& found, const ShortStr& mask, bool byTitle);

class TFindBlankDialog : public TDialog {
public:
    TFindBlankDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                     std::uint8_t barKind, TFindBlankData& data, std::unique_ptr<TFoundBlank>& result);

    TFindBlankData& Data;
    // The picked blank; the caller's, as the dialog is gone after its run.
    std::unique_ptr<TFoundBlank>& Result;
    TInputField* TextField = nullptr;
    TListViewField* FoundList = nullptr;
    TButtonGroup* ModeGroup = nullptr;
    std::vector<TFoundBlank> Found;

    bool BuildControls() override;
    // The columns of the found list fit their titles from the start.
    void SetupControls() override;
    void UpdateControls() override;
    bool CanClose() override;
    void Ok(TMessage& msg) override;
    bool Dispatch(TMessage& msg) override;

    bool Search();
    void TakeSelection();
};

// The dialog over the chooser; OK goes to the picked blank.
void FindBlankCommand(TBlankChooser& chooser);
