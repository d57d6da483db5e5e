// Small dialogs of blank exports: how box-drawing characters go into a text
// export, and which page of a filled blank becomes a picture (in which
// colour depth and resolution). Each edits its record and hands it back on
// OK; Cancel leaves it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialog.h"

class TButtonGroup;
class TComboField;
class TNumberField;

// Conversion kinds of box-drawing characters in a text export.
enum : int { kGraphicsNone = 0, kGraphicsPseudo = 1, kGraphicsReplace = 2 };

#pragma pack(push, 1)
struct TBlankExportParams {
    std::int32_t Page = 1;
    std::uint16_t Depth = 0;       // 0 monochrome, 1 24 bits per pixel
    std::uint16_t Resolution = 0;  // index into 36, 72, 150, 300, 600 dpi
    std::int32_t PageCount = 1;    // given by the caller; not edited
};
#pragma pack(pop)

class TGraphicsConversionDialog : public TDialog {
public:
    using TDialog::TDialog;
    static TGraphicsConversionDialog* Create(TWindowBase* parent);
    bool BuildControls() override;
    TButtonGroup* Items = nullptr;
};

class TBlankExportParamsDialog : public TDialog {
public:
    TBlankExportParamsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                             std::uint8_t barKind, std::int32_t pageCount)
        : TDialog(parent, templateName, width, height, title, barKind), PageCount(pageCount)
    {
    }
    static TBlankExportParamsDialog* Create(TWindowBase* parent, const TBlankExportParams& params);
    bool BuildControls() override;
    // The dialog's record is the three edited values; the page count stays.
    std::int32_t PageCount = 1;
    TNumberField* Page = nullptr;
    TButtonGroup* Depth = nullptr;
    TComboField* Resolution = nullptr;
};

// The conversion kind of the item (0 pseudo-graphics, 1 replacement, 2
// none); the dialog asks first when ask is set, starting at the item.
int AskGraphicsConversion(TWindowBase* parent, int item, bool ask);
// The page, depth and resolution of a picture export; false on Cancel.
bool AskBlankExportParams(TWindowBase* parent, TBlankExportParams& params);
// Dots per inch of a resolution index (36 for an unknown one).
int ExportResolutionDpi(int index);
