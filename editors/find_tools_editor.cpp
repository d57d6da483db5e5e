// The find tools' text editor, its frame and the text file openers.
#include "editors/find_tools_editor.h"

#include "core/app_ini.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "editors/source_opening.h"

// Opens text files in the find tools' editor and keeps the last file's name and the code page
// choice between uses. OpenTextFile tries the outside editor, then a window that already shows the
// file, and only then builds a new frame. The hooks in TextFileServices are optional, and each is
// tested before it is called.
TTextFileServices TextFileServices;

namespace {

constexpr std::size_t kLongestCaption = 63;
const char* const kLastFileSection = "Options";
const char* const kLastFileKey = "LastTextFile";

bool TextFilesInDos() { return TextFileServices.TextFilesInDos && TextFileServices.TextFilesInDos(); }

std::string Caption()
{
    std::string caption(LoadResString(kTextFindToolsEditorCaption).View());
    if (caption.size() > kLongestCaption)
        caption.resize(kLongestCaption);
    return caption;
}

}  // namespace

TFindToolsEditor::TFindToolsEditor(TWindowBase* parent, const std::string& fileName, bool remember, int mode)
    : TAntiWord(parent, fileName), Remember(remember), Mode(static_cast<std::uint8_t>(mode))
{
    // Mode 1 forces the Windows code page and mode 2 the DOS one; any other mode follows the
    // setting, which counts as Windows when its hook is absent.
    WindowsCodePage = mode == 1 || (mode != 2 && !TextFilesInDos());
    HelpContext = 1008;
}

// Both values are stored before the base class answers, so they are kept even if the closing is
// then refused.
bool TFindToolsEditor::CanClose()
{
    if (Remember && !FileName.empty()) {
        ShortStr relative;
        RelativeToCurrentDir(ShortStr(FileName), relative);
        RememberTextFile(relative.Str());
    }
    // Only mode 0 writes the choice back; a forced code page must not change the general setting.
    if (Mode == 0 && TextFileServices.SetTextFilesInDos)
        TextFileServices.SetTextFilesInDos(!WindowsCodePage);
    return TAntiWord::CanClose();
}

TFindToolsEditorFrame::TFindToolsEditorFrame(TWindowBase* parent, const std::string& fileName, bool remember,
                                             int mode)
    : TAntiWordFrame(parent, Caption(), TLater{})
{
    // The editor takes this frame as its parent, so it is made once the base part is complete.
    Attach(new TFindToolsEditor(this, fileName, remember, mode));
}

TAntiWord* TFindToolsEditorFrame::CreateTextEditor(const std::string& fileName, int mode)
{
    // A file opened this way is never remembered as the last one.
    return new TFindToolsEditor(this, fileName, false, mode);
}

std::string LastTextFile()
{
    return AppIniReadString(ShortStr(kLastFileSection), ShortStr(kLastFileKey), ShortStr()).Str();
}

void RememberTextFile(const std::string& file)
{
    AppIniWriteString(ShortStr(kLastFileSection), ShortStr(kLastFileKey), ShortStr(file));
}

bool OpenTextFile(const std::string& file, bool remember, int mode, const TTextPosition* position)
{
    if (TextFileServices.OpenInOutsideEditor && TextFileServices.OpenInOutsideEditor(file, remember, mode, position))
        return true;
    // For a file already open, only the position is used; remember and mode have no effect on the
    // existing window.
    if (HWND open = FindTextWindow(file)) {
        if (position)
            PostGoToPosition(open, position);
        return true;
    }
    HWND frame = CreateTextFrame(new TFindToolsEditorFrame(TextWindowParent(), file, remember, mode));
    if (frame && position)
        PostGoToPosition(frame, position);
    return frame != nullptr;
}

bool OpenLastTextFile() { return OpenTextFile(LastTextFile(), true, 0, nullptr); }
