/*
 * Gives a running script access to the blank shown in the viewer it was started from. Each service
 * first resolves the script's run owner to a viewing machine and returns false, touching nothing,
 * when there is none. A true result therefore means only that a viewer was found, not that the
 * request had an effect. Nothing is cached between calls, so the viewer is looked up anew each
 * time.
 */
#include "blanks/editor/script_viewer_services.h"

#include <typeinfo>

#include "blanks/editor/blank_editor.h"
#include "blanks/model/blank_header.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/path_names.h"
#include "script/runtime/script_module.h"

namespace {

constexpr std::size_t kTitleMax = 255;

}  // namespace

// Accepts either the viewing machine or its frame and always goes through the frame, so both lead
// to the same editor. The types are compared exactly, so derived classes are refused. Each null
// test must come before its typeid, which throws on a null pointer.
TViewingMachine* ViewerOfOwner(TRootObject* owner)
{
    TWindowBase* window = dynamic_cast<TWindowBase*>(owner);
    if (window == nullptr)
        return nullptr;
    // The script may run on the viewing machine itself: its frame decides.
    if (typeid(*window) == typeid(TViewingMachine))
        window = window->Parent;
    if (window == nullptr || typeid(*window) != typeid(TViewFrame))
        return nullptr;
    TUniversalEditor* editor = static_cast<TViewFrame*>(window)->Editor;
    if (editor == nullptr || typeid(*editor) != typeid(TViewingMachine))
        return nullptr;
    return static_cast<TViewingMachine*>(editor);
}

TViewingMachine* ViewerOfScript(TScriptContext* module)
{
    return module != nullptr ? ViewerOfOwner(GetRunOwner(module)) : nullptr;
}

bool BlankTitleOfScript(TScriptContext* module, std::string& title)
{
    TViewingMachine* viewer = ViewerOfScript(module);
    if (viewer == nullptr)
        return false;
    title = BlankTitleText(viewer->Blank.Header);
    return true;
}

bool BlankNameOfScript(TScriptContext* module, std::string& name)
{
    TViewingMachine* viewer = ViewerOfScript(module);
    if (viewer == nullptr)
        return false;
    ShortStr part;
    ExtractNamePart(ShortStr(viewer->FileName), part);
    name = part.Str();
    return true;
}

bool SetBlankTitleOfScript(TScriptContext* module, const std::string& title)
{
    TViewingMachine* viewer = ViewerOfScript(module);
    if (viewer == nullptr)
        return false;
    // A longer title is cut to its first 255 characters without notice. The caption is refreshed
    // afterwards, as it would otherwise go on showing the old title.
    viewer->Blank.Header.Title.SetText(std::string_view(title).substr(0, kTitleMax));
    viewer->UpdateCaption();
    return true;
}

bool GoToElementOfScript(TScriptContext* module, const std::string& name)
{
    TViewingMachine* viewer = ViewerOfScript(module);
    if (viewer == nullptr)
        return false;
    TFindElementRecord record;
    record.Name = name;
    // Whether the element was found is not passed on to the script.
    viewer->GoToElement(record);
    return true;
}

bool BlankHelpOfScript(TScriptContext* module, int context, bool& shown)
{
    TViewingMachine* viewer = ViewerOfScript(module);
    if (viewer == nullptr)
        return false;
    // Whether help appeared is told by shown alone; it keeps its old value when there is no
    // viewer.
    shown = viewer->ShowBlankHelp(context);
    return true;
}
