// The image parameters dialog.
#include "blanks/dialogs/image_dialog.h"

#include <windows.h>
#include <commdlg.h>

#include <initializer_list>

#include "blanks/dialogs/element_dialogs.h"
#include "blanks/elements/image_element.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/file_dialogs.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

enum : std::uint16_t {
    kTextImageTitle = 10192,
    kTextImageFile = 10193,
    kTextImageOptions = 10194,
    kTextFramed = 10195,
    kTextCentre = 10196,
    kTextPrintOnly = 10197,
    kTextStretch = 10198,
    kTextBrowse = 10199,
    kTextFilterName = 10200,
    kTextFilterMask = 10201,
    kTextPicturesFilter = 10480,
    kTextTurn = 10391,
};

// Each new node goes in front of the list, so the finished list is reversed to give the captions
// in the order of the arguments. A caption whose node cannot be made is left out and the others
// are kept.
TStringNode* Captions(std::initializer_list<std::string> texts)
{
    TListNode* list = nullptr;
    for (const std::string& text : texts)
        if (TStringNode* node = NewStringNode(ShortStr(text), list))
            list = node;
    return static_cast<TStringNode*>(ListReverse(list));
}

bool AskForImageFile(HWND owner, const TPictureFileRequest& picture, const std::string& start, std::string& chosen)
{
    // Filter: name, nul, mask, nul, nul.
    std::string filter = picture.FilterName;
    // The nuls are added as single characters because a string literal would stop at its first
    // nul; the string keeps them inside, and c_str() passes the whole filter on.
    filter += '\0';
    filter += picture.FilterMask;
    filter += '\0';
    filter += '\0';
    char file[MAX_PATH] = {};
    std::string folder;
    // Only an existing folder becomes the initial directory. Any other start, a missing path
    // included, is put in the file name buffer, cut to MAX_PATH - 1 characters.
    const DWORD attributes = GetFileAttributesA(start.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        folder = start;
    else
        lstrcpynA(file, start.c_str(), MAX_PATH);
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter.c_str();
    // The buffer serves both ways: it holds the proposed name on entry and the chosen path
    // afterwards, so it must be nul-terminated before the call.
    request.lpstrFile = file;
    request.nMaxFile = MAX_PATH;
    request.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    request.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | (picture.HideReadOnly ? OFN_HIDEREADONLY : 0);
    if (!OpenFileDialog(request))
        return false;
    chosen = file;
    return true;
}

std::string ImagesFolder()
{
    // Without a bound source the folder is empty, and ImagePathInFolder then keeps the full path.
    return BlankImagesFolderSource != nullptr ? BlankImagesFolderSource().Str() : std::string();
}

}  // namespace

ImageFileChooser ChooseImageFile = &AskForImageFile;
RelativePathLookup PictureRelativePath = nullptr;

TPictureFileRequest ImageFileRequest() { return {ResText(kTextFilterName), ResText(kTextFilterMask), true}; }

TPictureFileRequest ButtonPictureRequest()
{
    // One constant serves both the visible filter name and the mask, so the two cannot drift
    // apart.
    constexpr const char* kMasks = "*.bmp;*.jpg;*.gif;*.ico";
    return {ResText(kTextPicturesFilter) + " (" + kMasks + ")", kMasks, false};
}

std::string ImagePathInFolder(const std::string& path, const std::string& folder)
{
    std::string relative;
    // The tests run left to right, so the lookup is called only when it is bound and there is a
    // folder. A lookup that succeeds with an empty result counts as a failure too.
    if (folder.empty() || PictureRelativePath == nullptr || !PictureRelativePath(folder, path, relative) ||
        relative.empty())
        return path;
    return relative;
}

TImageParamsDialog* TImageParamsDialog::Create(TWindowBase* parent)
{
    return TDialog::CreateBuilt<TImageParamsDialog>(parent, 34, 12, ResText(kTextImageTitle).c_str(), bkBottom);
}

bool TImageParamsDialog::BuildControls()
{
    // The nothrow form gives null when memory runs out, which the test below turns into a failed
    // build.
    File = new (std::nothrow) TInputField(this, 2, 2, 30, 1, 0x00FF);
    // The caption order must follow the option bits: framed 1, centre 2, print only 4, stretch 8.
    // UpdateControls tests and switches the items by these bits.
    Options = CreateCheckBoxGroup(this, 2, 4, ResTextList({kTextFramed, kTextCentre, kTextPrintOnly, kTextStretch}),
                                  ResText(kTextImageOptions).c_str(), false);
    // The list index is what the record's Orientation means, so the order is fixed: index 1 is 90
    // degrees, index 3 is 270.
    Turn = TComboField::CreateDropDownList(this, 2, 11, Captions({"0", "90", "180", "270"}));
    if (File == nullptr || Options == nullptr || Turn == nullptr)
        return false;
    // The options end where the file field ends.
    if (Options->X + Options->W < File->X + File->W)
        Options->W = File->X + File->W - Options->X;
    // The controls are added in the order of the record's fields: file, options, orientation.
    return AddControl(File, ResText(kTextImageFile).c_str()) && AddControl(Options, nullptr) &&
           AddControl(Turn, ResText(kTextTurn).c_str()) && AddStandardButtons(sbOk | sbCancel) &&
           AddBarButton(ResText(kTextBrowse).c_str(), kCmBrowse, 0) != nullptr;
}

void TImageParamsDialog::UpdateControls()
{
    if (HWnd == nullptr)
        return;
    const bool stretch = (Options->GetData() & kImageStretch) != 0;
    // The item is named by its bit, not by its position in the group.
    Options->EnableItems(kImageCentre, !stretch);
}

void TImageParamsDialog::OnBarButton(std::uint16_t& command)
{
    if (command != kCmBrowse)
        return;
    // The command is cleared before the chooser runs, so it counts as handled after a cancel as
    // well.
    command = 0;
    const std::string name = File->GetText().Str();
    // A name of nothing but spaces counts as empty and starts in the images folder; any other name
    // is made a full path first.
    const std::string start = name.find_first_not_of(' ') != std::string::npos ? ImageFullPath(name) : ImagesFolder();
    std::string chosen;
    if (ChooseImageFile == nullptr || !ChooseImageFile(HWnd, ImageFileRequest(), start, chosen))
        return;
    File->SetText(ShortStr(ImagePathInFolder(chosen, ImagesFolder())));
    File->NotifyChanged();
}

bool RunImageParamsDialog(TWindowBase* parent, TImageParamsRecord& record)
{
    TImageParamsDialog* dialog = TImageParamsDialog::Create(parent);
    return dialog != nullptr && ExecDialogConfirmed(dialog, &record);
}
