// XML forms of events and elements written and read through the plug-in's
// XML documents (our lvplug8 stand-in), as the XML blank file uses them: a
// blank document with events and objects saved to a file and opened again.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "blank_test_support.h"
#include "blanks/elements/blank_event.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/model/plugin_xml_cursor.h"
#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_xml.h"

namespace {

// Checks that events and elements stored through TPluginXmlCursor load back with the same values,
// and that a cursor stays failed once a step has failed. The fixture loads the plug-in library
// before each test and prepares a temporary path with no file at it. The first test writes a
// document, lets go of it, then opens and walks it; the second reads XML held in strings and tries
// a path without a file. Cursors are local to the test bodies, so they are gone before TearDown
// frees the library.
class PluginXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin_ = LoadLibraryA(LVPLUG8_FILE_NAME);
        ASSERT_NE(plugin_, nullptr);
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        file_ = std::string(folder) + Cp1251("бланк событий.xml");
        // Removes what an interrupted run may have left; the second test counts on finding no file
        // at this path.
        DeleteFileA(file_.c_str());
    }
    void TearDown() override
    {
        DeleteFileA(file_.c_str());
        // TearDown runs even when the assertion in SetUp has failed, so the handle can still be
        // null here.
        if (plugin_ != nullptr)
            FreeLibrary(plugin_);
    }
    HMODULE plugin_ = nullptr;
    std::string file_;
};

TEST_F(PluginXml, EventsAndElementsRoundTripThroughADocumentFile)
{
    // Seven Cyrillic letters, one byte each in code page 1251, and 53 fillers give a name of 60
    // bytes.
    const std::string sixty = Cp1251("Событие") + std::string(53, 'x');
    TBlankEvent first("Shift+F5");
    first.SetHandler(Cp1251("БИБЛ"), "Fill", kEventRefresh | kEventReload);
    TBlankEvent second;
    second.Name = sixty;   // as read from a file: not cut
    second.SetHandler("", "", kEventReread);
    TFrameElement frame(nullptr, 3, 4, 20, 5);
    frame.SetLineWidth(3);
    frame.AutoExtend = 0;
    TImageElement image(nullptr, 2, 9);
    image.ShownFile = image.StoredFile = Cp1251("рисунки\\печать.bmp");
    image.Orientation = 3;
    image.Stretch = 1;
    {
        auto out = TPluginXmlCursor::CreateDocument(ShortStr(file_), ShortStr("blank"));
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(out->BeginElement("events"));
        for (TBlankEvent* event : {&first, &second}) {
            ASSERT_TRUE(out->BeginElement("event"));
            ASSERT_TRUE(event->StoreXml(*out));
            ASSERT_TRUE(out->EndElement());
        }
        ASSERT_TRUE(out->EndElement());
        ASSERT_TRUE(out->BeginElement("objects"));
        // A braced list needs one element type, and the two addresses differ in type, hence the
        // casts to the base.
        for (TBlankElement* element : {static_cast<TBlankElement*>(&frame), static_cast<TBlankElement*>(&image)}) {
            ASSERT_TRUE(out->BeginElement("object"));
            ASSERT_TRUE(element->StoreXml(*out));
            ASSERT_TRUE(out->EndElement());
        }
        ASSERT_TRUE(out->EndElement());
        ASSERT_TRUE(out->Save());
        EXPECT_EQ(out->ErrorKind(), 0);
    }

    auto in = TPluginXmlCursor::OpenDocument(ShortStr(file_));
    ASSERT_NE(in, nullptr);
    ASSERT_FALSE(in->Failed());
    ASSERT_TRUE(in->FindChild("events"));
    ASSERT_TRUE(in->FindChild("event"));
    TBlankEventList events;
    // FindChild already stands on the first event, so loading comes before moving on; a
    // NextSibling that finds nothing leaves the cursor on the last event.
    do {
        auto event = std::make_unique<TBlankEvent>();
        ASSERT_TRUE(event->LoadXml(*in));
        events.push_back(std::move(event));
    } while (in->NextSibling());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->Name, "Shift+F5");
    EXPECT_EQ(events[0]->Library, Cp1251("БИБЛ"));
    EXPECT_EQ(events[0]->Function, "Fill");
    EXPECT_EQ(events[0]->Options, kEventRefresh | kEventReload);
    EXPECT_EQ(events[1]->Name, sixty);
    EXPECT_EQ(events[1]->Library, "");
    EXPECT_EQ(events[1]->Function, "");
    EXPECT_EQ(events[1]->Options, kEventReread);
    // One step up from the last event to events, one more to the root, where objects can be found.
    ASSERT_TRUE(in->EndElement());
    ASSERT_TRUE(in->EndElement());

    ASSERT_TRUE(in->FindChild("objects"));
    ASSERT_TRUE(in->FindChild("object"));
    std::string type;
    ASSERT_TRUE(in->GetAttr("type", type));
    EXPECT_EQ(type, "frame");
    // Starts with a position and size other than the stored ones, so the matches on X and Height
    // below come from LoadXml.
    TFrameElement frameBack(nullptr, 1, 1, 1, 1);
    ASSERT_TRUE(frameBack.LoadXml(*in));
    EXPECT_EQ(frameBack.Bounds().X, 3);
    EXPECT_EQ(frameBack.Bounds().Height, 5);
    EXPECT_EQ(frameBack.LineWidth(), 3);
    EXPECT_EQ(frameBack.OptionWord(), frame.OptionWord());
    ASSERT_TRUE(in->NextSibling());
    ASSERT_TRUE(in->GetAttr("type", type));
    EXPECT_EQ(type, "image");
    TImageElement imageBack(nullptr, 1, 1);
    ASSERT_TRUE(imageBack.LoadXml(*in));
    EXPECT_EQ(imageBack.StoredFile, image.StoredFile);
    EXPECT_EQ(imageBack.Orientation, 3);
    EXPECT_EQ(imageBack.Stretch, 1);
    EXPECT_EQ(imageBack.Y, 9);
    // Running out of siblings is an answer, not an error: ErrorKind stays 0.
    EXPECT_FALSE(in->NextSibling());
    EXPECT_EQ(in->ErrorKind(), 0);
}

TEST_F(PluginXml, OddStatesAndMissingPartsLeaveValuesAndFailuresStick)
{
    auto in = TPluginXmlCursor::ParseText(
        "<blank><event name=\"Timer:100\"><options><reload state=\"maybe\"/><refresh state=\"true\"/></options>"
        "</event></blank>");
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(in->FindChild("event"));
    TBlankEvent event;
    // Values set beforehand show what loading leaves alone: the state "maybe" keeps reload set,
    // "true" adds refresh, and a library missing from the XML leaves the text as it was.
    event.Options = kEventReload;
    event.Library = "kept";
    ASSERT_TRUE(event.LoadXml(*in));
    EXPECT_EQ(event.Name, "Timer:100");
    EXPECT_EQ(event.Library, "kept");
    EXPECT_EQ(event.Options, kEventReload | kEventRefresh);
    // Leaving the root fails the cursor, and every later step fails.
    ASSERT_TRUE(in->EndElement());
    EXPECT_FALSE(in->EndElement());
    EXPECT_TRUE(in->Failed());
    EXPECT_FALSE(in->FindChild("event"));
    TBlankEvent other;
    EXPECT_FALSE(other.StoreXml(*in));

    // Opening gives a cursor object even without a file; the failure is read from ErrorKind and
    // makes the next step return false.
    auto missing = TPluginXmlCursor::OpenDocument(ShortStr(file_));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->ErrorKind(), XmlErrorOpen);
    EXPECT_FALSE(missing->FindChild("events"));

    auto broken = TPluginXmlCursor::ParseText("<blank><event name=\"x\"></blank>");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->ErrorKind(), XmlErrorParse);
}

}  // namespace
