// The image parameters dialog of the blank editor: the picture file, the
// frame, centre, print-only and stretch options and the turn. Its browse
// button picks a bitmap file, named relative to the blank images folder
// (by the plug-in's relative path) when it lies inside it. The button
// dialog picks its pictures the same way with a filter of its own.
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

// What a browse command asks for: the filter's name and mask, and whether
// the read-only box is hidden.
struct TPictureFileRequest {
    std::string FilterName;
    std::string FilterMask;
    bool HideReadOnly = false;
};
// The image dialog's request: bitmaps (texts 10200, 10201), read-only box hidden.
TPictureFileRequest ImageFileRequest();
// The button dialog's request: text 10480 with " (*.bmp;*.jpg;*.gif;*.ico)"
// for those four patterns.
TPictureFileRequest ButtonPictureRequest();

// The browse command's file choice: start is the file to start at (or a
// folder); true with the chosen full path. The program asks the user with
// the system's open-file dialog, existing files only; tests answer in its place.
using ImageFileChooser = bool (*)(HWND owner, const TPictureFileRequest& request, const std::string& start,
                                  std::string& chosen);
extern ImageFileChooser ChooseImageFile;

// The plug-in's relative path of a file against a folder (envGetRelPath),
// bound at start-up; false when it is missing or the file lies elsewhere.
using RelativePathLookup = bool (*)(const std::string& folder, const std::string& path, std::string& relative);
extern RelativePathLookup PictureRelativePath;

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
// A path inside the blank images folder without that folder, as the
// plug-in answers it; any other path, and every path without the plug-in,
// unchanged.
std::string ImagePathInFolder(const std::string& path, const std::string& folder);
