// Choosing the documents font.
#include "blanks/editor/documents_font.h"

#include "blanks/editor/blank_editor.h"
#include "core/std_fonts.h"

namespace {

// Bit 0 of the program's options word: documents in fixed-pitch fonts only.
constexpr std::uint32_t kOptionFixedPitchDocuments = 0x1;

}  // namespace

bool ChooseDocumentsFont()
{
    const std::uint32_t options = BlankEditorHooks.BlankOptions ? BlankEditorHooks.BlankOptions() : 0;
    return ChooseStdFont(sfDocs, (options & kOptionFixedPitchDocuments) != 0);
}
