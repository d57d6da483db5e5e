// The image parameters dialog of the blank editor: the picture file, the
// frame, centre, print-only and stretch options and the turn. Its browse
// button picks a bitmap file, named relative to the blank images folder
// when it lies inside it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialog.h"

class TButtonGroup;
class TComboField;
class TInputField;

// Option bits of the image dialog.
enum : std::uint16_t {
    kImageFramed = 1,
    kImageCentre = 2,
    kImagePrintOnly = 4,
    kImageStretch = 8,
};

#pragma pack(push, 1)
struct TImageParamsRecord {
    char File[256] = {};   // length byte and text
    std::uint16_t Options = 0;
    std::uint16_t Orientation = 0;   // 0, 90, 180, 270 degrees by index
};
static_assert(sizeof(TImageParamsRecord) == 260);
#pragma pack(pop)

// The browse command's file choice: start is the file to start at (or a
// folder); true with the chosen full path. The program asks the user with
// the system's open-file dialog; tests answer in its place.
using ImageFileChooser = bool (*)(HWND owner, const std::string& start, std::string& chosen);
extern ImageFileChooser ChooseImageFile;

class TImageParamsDialog : public TDialog {
public:
    static constexpr std::uint16_t kCmBrowse = 666;

    using TDialog::TDialog;
    static TImageParamsDialog* Create(TWindowBase* parent);
    bool BuildControls() override;
    // Centring only while stretching is off.
    void UpdateControls() override;
    void OnBarButton(std::uint16_t& command) override;

    TInputField* File = nullptr;
    TButtonGroup* Options = nullptr;
    TComboField* Turn = nullptr;
};

bool RunImageParamsDialog(TWindowBase* parent, TImageParamsRecord& record);
// A path inside the blank images folder without that folder; any other
// path unchanged.
std::string ImagePathInFolder(const std::string& path, const std::string& folder);
