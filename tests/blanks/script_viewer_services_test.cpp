// A script reaches its blank only through a plain view frame with a plain
// viewing machine (the frame or the machine as the run owner): the title,
// the file's name part, a new title cut to 255 characters, a move to an
// element and the blank's help; any other owner gets false from every service.
#include <gtest/gtest.h>

#include "editors/document_program.h"

#include <windows.h>

#include <fstream>
#include <memory>
#include <string>

#include "blanks/archive/byte_stream.h"
#include "blanks/editor/script_viewer_services.h"
#include "blanks/model/blank_header.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "script/runtime/script_module.h"
#include "ui/window.h"

namespace {

// Writes a small blank file, opens it in a view frame and asks the script services about it
// through a bare script context, whose run owner is switched between nothing, an unrelated window,
// the frame and the frame's viewing machine. The first two owners must be refused; the last two
// must lead to the same machine, on which title, name, element move and help are then tried. The
// global box and help hooks are saved and put back, and the frame goes before the file it shows.
class TPlainModule : public TScriptContext {};

int WINAPI AnswerBoxOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

TEST(ScriptViewerServices, OnlyAPlainViewerAnswers)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "LVSCRVW.BLW";
    {
        TBlankModel model;
        model.Lines.assign(4, TTextLine(""));
        model.Header.Title.SetText("Invoice");
        BlankSetOption(model.Header, kBlankOptHelp, true);
        model.Header.HelpFile = "INVOICE.HLP";
        model.Header.HelpTopic = 7;
        auto field = std::make_unique<TFieldElement>(&model, 10, 2, 12, 1);
        FieldSetSource(*field, "Sum");
        FieldSetIdent(*field, "Sum", 0);
        model.Elements.push_back(std::move(field));
        TByteStream out;
        // A true answer from StoreBinary ends the test here, before a file is written.
        ASSERT_FALSE(model.StoreBinary(out));
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the frame opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
    }
    const MessageBoxFunction savedBox = BoxFunction;
    BoxFunction = &AnswerBoxOk;
    InstallDocumentPrograms();  // viewers open with their program
    auto* frame = new TViewFrame(nullptr, path, false, false, 5);
    frame->W = 500;
    frame->H = 300;
    ASSERT_TRUE(frame->CreateHandle());
    auto module = std::make_unique<TPlainModule>();
    auto other = std::make_unique<TWindow>(nullptr, "other");

    std::string text;
    bool shown = false;
    for (TRootObject* owner : {static_cast<TRootObject*>(nullptr), static_cast<TRootObject*>(other.get())}) {
        SetRunOwner(module.get(), owner);
        EXPECT_EQ(ViewerOfScript(module.get()), nullptr);
        EXPECT_FALSE(BlankTitleOfScript(module.get(), text));
        EXPECT_FALSE(BlankNameOfScript(module.get(), text));
        EXPECT_FALSE(SetBlankTitleOfScript(module.get(), "x"));
        EXPECT_FALSE(GoToElementOfScript(module.get(), "Sum"));
        EXPECT_FALSE(BlankHelpOfScript(module.get(), 3, shown));
    }
    EXPECT_EQ(ViewerOfScript(nullptr), nullptr);

    TViewingMachine* viewer = frame->Viewer();
    ASSERT_NE(viewer, nullptr);
    // The loop ends with the viewing machine as owner, so the services below are reached through
    // the machine and not through the frame.
    for (TRootObject* owner : {static_cast<TRootObject*>(frame), static_cast<TRootObject*>(viewer)}) {
        SetRunOwner(module.get(), owner);
        EXPECT_EQ(ViewerOfScript(module.get()), viewer);
    }
    ASSERT_TRUE(BlankTitleOfScript(module.get(), text));
    EXPECT_EQ(text, BlankTitleText(viewer->Blank.Header));
    EXPECT_NE(text.find("Invoice"), std::string::npos);
    ASSERT_TRUE(BlankNameOfScript(module.get(), text));
    // Only the seven letters of the file name's stem are compared, so an extension in the answer
    // would not matter.
    EXPECT_EQ(text.substr(0, 7), "LVSCRVW");
    ASSERT_TRUE(SetBlankTitleOfScript(module.get(), std::string(300, 'T')));
    EXPECT_EQ(viewer->Blank.Header.Title.Text(), std::string(255, 'T'));
    EXPECT_TRUE(GoToElementOfScript(module.get(), "Sum"));
    // The blank's help: its file and topic with the script's context; the
    // answer is whether it was shown.
    static std::string asked;
    const auto savedHelp = ViewerHooks.ShowHelp;
    // A lambda without captures can reach asked because that string is static. It answers true for
    // any context but 0.
    ViewerHooks.ShowHelp = [](const std::string&, const std::string& helpFile, std::uint16_t topic, int context) {
        asked = helpFile + " " + std::to_string(topic) + " " + std::to_string(context);
        return context != 0;
    };
    ASSERT_TRUE(BlankHelpOfScript(module.get(), 3, shown));
    EXPECT_TRUE(shown);
    EXPECT_EQ(asked, "INVOICE.HLP 7 3");
    // The service's own result says that a viewer was found and stays true; whether help appeared
    // comes back in shown, false for context 0.
    ASSERT_TRUE(BlankHelpOfScript(module.get(), 0, shown));
    EXPECT_FALSE(shown);
    ViewerHooks.ShowHelp = savedHelp;

    // The owner is cleared first so that the module does not keep a pointer to the viewer deleted
    // with its frame.
    SetRunOwner(module.get(), nullptr);
    delete frame;
    BoxFunction = savedBox;
    DeleteFileA(path.c_str());
}

}  // namespace
