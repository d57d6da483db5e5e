// The library routine chooser.
#include "blanks/dialogs/library_routine_chooser.h"

#include <windows.h>

#include <algorithm>

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/script_library.h"
#include "script/compiler/script_library_scan.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"
#include "ui/dialog_utils.h"
#include "ui/list_fields.h"
#include "ui/select_dialog.h"

namespace {

enum : std::uint16_t {
    kTextChooserTitle = 14890,
};
constexpr std::int16_t kChooserHelpContext = 4206;

// The file part of a library name or path.
std::string NamePart(const std::string& library)
{
    const auto cut = library.find_last_of("\\/:");
    return cut == std::string::npos ? library : library.substr(cut + 1);
}

class TRoutineChooser : public TSelectDialog {
public:
    TRoutineChooser(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                    std::uint8_t barKind, void* argument, bool withButtons, TLibraryRoutineInfo* chosen)
        : TSelectDialog(parent, templateName, width, height, title, barKind, argument, withButtons), Chosen(chosen)
    {
        HelpContext = kChooserHelpContext;
    }

    TLibraryRoutineInfo* Chosen;
    TComboField* Box = nullptr;
    int StartRow = 0;

    const std::vector<TLibraryRoutineInfo>& Routines() const
    {
        return *static_cast<const std::vector<TLibraryRoutineInfo>*>(Argument);
    }

    bool BuildControls() override
    {
        return TSelectDialog::BuildControls() && AddStandardButtons(sbOk | sbCancel);
    }

    TWindow* MakeList(void*) override
    {
        TListNode* items = nullptr;
        for (const TLibraryRoutineInfo& routine : Routines())
            if (TStringNode* node = NewStringNode(ShortStr(routine.Name), items))
                items = node;
        Box = TComboField::CreateListBox(this, 1, 1, VisibleRows(), static_cast<TStringNode*>(ListReverse(items)));
        return Box;
    }

    void SetupControls() override
    {
        TSelectDialog::SetupControls();
        if (Box != nullptr && Box->HWnd != nullptr && !Routines().empty())
            SendMessageA(Box->HWnd, LB_SETCURSEL, WPARAM(StartRow), 0);
    }

    bool CanClose() override
    {
        if (!TSelectDialog::CanClose())
            return false;
        const LRESULT row = Box != nullptr && Box->HWnd != nullptr ? SendMessageA(Box->HWnd, LB_GETCURSEL, 0, 0)
                                                                   : LB_ERR;
        if (row < 0 || std::size_t(row) >= Routines().size())
            return false;
        *Chosen = Routines()[std::size_t(row)];
        return true;
    }
};

// The routine whose line is the nearest at or before the line, else the
// nearest after it; 0 for line 0.
int StartRowFor(const std::vector<TLibraryRoutineInfo>& routines, std::uint16_t line)
{
    if (line == 0)
        return 0;
    int before = -1, after = -1;
    for (int i = 0; i < int(routines.size()); ++i) {
        const std::uint16_t at = routines[std::size_t(i)].Line;
        if (at <= line && (before < 0 || at > routines[std::size_t(before)].Line))
            before = i;
        if (at > line && (after < 0 || at < routines[std::size_t(after)].Line))
            after = i;
    }
    return before >= 0 ? before : (after >= 0 ? after : 0);
}

}  // namespace

std::vector<TLibraryRoutineInfo> ListLibraryRoutines(const std::string& library, std::uint32_t options,
                                                     const std::string& /*pattern*/, bool& errors)
{
    std::vector<TLibraryRoutineInfo> routines;
    ShortStr path;
    GetLibrarySourcePath(ShortStr(library), path);
    TScriptModule* module = CreateScriptModule(nullptr, "LIBRARY", ModuleKindProgram, nullptr);
    if (module == nullptr)
        return routines;
    const bool abortBefore = ScriptAbortFlag;
    if (!LoadLibraryDeclarations(module, path, false, -1))
        errors = true;
    ScriptAbortFlag = abortBefore;
    const std::int32_t number = 0;   // the first library the fresh module registered
    const auto resultType = std::uint8_t(options & 0xFF);
    for (std::int32_t i = 0; module->GlobalRoutines != nullptr && i < module->GlobalRoutines->Count; ++i) {
        const auto* routine = dynamic_cast<const TLibraryRoutine*>(module->GlobalRoutines->At(i));
        if (routine == nullptr || routine->LibraryNumber != number)
            continue;
        const auto type = std::uint8_t(routine->Type);
        if ((options & kRoutinesNotResultType) && type == resultType)
            continue;
        if ((options & kRoutinesOnlyResultType) && type != resultType)
            continue;
        TLibraryRoutineInfo info;
        info.Name = std::string(routine->NameView().substr(0, 31));
        info.ResultType = type;
        info.Line = routine->HeaderLine;
        routines.push_back(std::move(info));
    }
    DisposeObject(module);
    // The routine table is sorted by name; the chooser shows library order.
    std::stable_sort(routines.begin(), routines.end(),
                     [](const TLibraryRoutineInfo& a, const TLibraryRoutineInfo& b) { return a.Line < b.Line; });
    return routines;
}

bool RunLibraryFunctionDialog(TWindowBase* owner, const std::string& library, std::uint32_t options,
                              TLibraryRoutineInfo& info, std::uint16_t line, const std::string& pattern)
{
    info = TLibraryRoutineInfo();
    info.Line = line;
    const std::string name = UpperShort(ShortStr(library)).Str();
    bool errors = false;
    std::vector<TLibraryRoutineInfo> routines = ListLibraryRoutines(name, options, pattern, errors);
    const std::string title = LoadResString(kTextChooserTitle).Str() + " " + NamePart(name);
    TLibraryRoutineInfo chosen;
    auto* dialog = TSelectDialog::Create<TRoutineChooser>(owner, &routines, title.c_str(), &chosen);
    if (dialog == nullptr)
        return false;
    dialog->StartRow = StartRowFor(routines, line);
    if (!ExecDialogConfirmed(dialog, nullptr))
        return false;
    info = chosen;
    return true;
}

LibraryRoutineChooser ChooseLibraryRoutine = &RunLibraryFunctionDialog;
