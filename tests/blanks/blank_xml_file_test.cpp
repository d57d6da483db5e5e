// The XML form of blanks: sample blanks through XML and back, the target
// names, the one-session guard, imports that must not lose a blank, the
// blank list document, the formulae as text, and mutated documents read
// without harm.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <random>
#include <sstream>

#include "blank_test_support.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/blank_xml_file.h"
#include "blanks/model/plugin_xml_cursor.h"
#include "outside/lvplug8/lvplug8.h"
#include "pugi_cursor.h"
#include "sample_blanks.h"
#include "tests/standard_xml.h"

namespace {

// Sends sample blanks through the XML form using real files in a temporary folder, and compares
// bytes, models and XML texts. The fixture loads the plug-in library and makes the folder; its
// helpers write a sample as a blank file and read one back into a model. Trimmed evens out known
// differences before two XML texts are compared. ResolveBlankTarget is a global hook that one test
// uses to act in the middle of an import, so it must be reset afterwards. The last test feeds
// damaged documents to LoadBlankXml through two different cursors.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened yields an empty string, not an error.
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// What the XML form does not bring back, made alike on both sides: a
// chart's own data (read by the chart element later), and a font face name
// that filled all 32 bytes without a terminator (a name holds 31).
std::string Trimmed(std::string xml)
{
    // The shortened tag still matches the search text, so the next search has to start one
    // character further on or it would find the same chart for ever.
    for (std::size_t at = xml.find("<object type=\"chart\""); at != std::string::npos;
         at = xml.find("<object type=\"chart\"", at + 1)) {
        const std::size_t tagEnd = xml.find('>', at);
        const std::size_t location = xml.find("<location", at);
        const std::size_t end = xml.find("</object>", at);
        // A location beyond this object's end belongs to a later object, and cutting there would
        // damage the text.
        if (tagEnd == std::string::npos || location == std::string::npos || end == std::string::npos || location > end)
            break;
        const std::size_t locationEnd = xml.find('>', location) + 1;
        // The later part is erased before the tag is replaced, since a change at the front would
        // shift the positions found above.
        xml.erase(locationEnd, end - locationEnd);
        xml.replace(at, tagEnd + 1 - at, "<object type=\"chart\">");
    }
    const std::string face = "<lfFaceName>";
    for (std::size_t at = xml.find(face); at != std::string::npos; at = xml.find(face, at + 1)) {
        const std::size_t start = at + face.size();
        const std::size_t end = xml.find("</lfFaceName>", start);
        std::size_t characters = 0, cut = start;
        // Counts characters, not bytes: an entity such as &amp; is one character, so "A&amp;B"
        // counts as 3 although it takes 7 bytes. A name of 32 loses its last character, and one of
        // 31 or fewer stays whole.
        while (cut < end && characters < 31) {
            cut = xml[cut] == '&' ? xml.find(';', cut) + 1 : cut + 1;
            ++characters;
        }
        if (end != std::string::npos && cut < end)
            xml.erase(cut, end - cut);
    }
    return xml;
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }


class BlankXmlFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin_ = LoadLibraryA(LVPLUG8_FILE_NAME);
        ASSERT_NE(plugin_, nullptr);
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        // The process number in the name keeps test runs going on at the same time out of each
        // other's files.
        folder_ = std::string(temp) + "blank_xml_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override
    {
        // Done here so that the hook is also removed when an assertion ended the test early.
        ResolveBlankTarget = nullptr;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder_ + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            // The search also returns "." and "..", on which DeleteFileA fails without effect.
            do
                DeleteFileA((folder_ + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            // An open search can keep the folder from being removed, so it is closed first.
            FindClose(search);
        }
        RemoveDirectoryA(folder_.c_str());
        if (plugin_ != nullptr)
            FreeLibrary(plugin_);
    }
    std::string Path(const std::string& name) { return folder_ + name; }
    std::string SampleFile(const std::string& name, const SampleBlank& sample)
    {
        WriteFile(Path(name), BuildBlank(sample));
        return Path(name);
    }
    // Gives the model the editor's element factory and returns null unless LoadBinary answers 0,
    // its value for success.
    static std::unique_ptr<TBlankModel> Load(const std::string& path)
    {
        auto blank = std::make_unique<TBlankModel>(std::make_unique<TBlankEditorElementFactory>());
        auto stream = StreamOf(ReadFile(path));
        return blank->LoadBinary(*stream) == 0 ? std::move(blank) : nullptr;
    }

    HMODULE plugin_ = nullptr;
    std::string folder_;
};

}  // namespace

TEST_F(BlankXmlFile, SampleBlanksComeBackFromXmlAlike)
{
    SampleBlank rich = RichSample();
    // Lines at the edges of what comes back: outer spaces, more than 255 characters, nothing at
    // all, and Cyrillic text.
    rich.Lines = {"  first line   ", std::string(300, 'x'), "", Cp1251("строка")};
    const std::pair<const char*, SampleBlank> samples[] = {{"RICH", rich}, {"KINDS", StoredKindsSample()}};
    for (const auto& [name, sample] : samples) {
        const std::string blankFile = SampleFile(std::string(name) + ".BLW", sample);
        ASSERT_TRUE(ConvertBlankToXml(blankFile, "")) << name;
        const std::string xml = ReadFile(Path(std::string(name) + ".XML"));
        // The import passes false for overwriting, so it needs BACK.BLW to be absent.
        ASSERT_TRUE(ImportBlankFromXml(Path(std::string(name) + ".XML"), "BACK", false)) << name;
        ASSERT_TRUE(ConvertBlankToXml(Path("BACK.BLW"), "BACK2")) << name;
        EXPECT_EQ(Trimmed(ReadFile(Path("BACK2.XML"))), Trimmed(xml)) << name;

        // The XML comparison alone would miss a part that both exports leave out, so the two
        // blanks are compared as well.
        auto original = Load(blankFile);
        auto back = Load(Path("BACK.BLW"));
        ASSERT_NE(original, nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Elements.size(), original->Elements.size()) << name;
        EXPECT_EQ(back->Events.size(), original->Events.size()) << name;
        EXPECT_EQ(back->Header.Title.Text(), original->Header.Title.Text());
        ASSERT_EQ(back->Lines.size(), original->Lines.size());
        for (std::size_t i = 0; i < back->Lines.size(); ++i) {
            // The cut comes before the trimming. The 300 x's become 255, and "  first line   "
            // loses the spaces behind it but keeps those in front.
            std::string trimmed = original->Lines[i].Text().substr(0, 255);
            // For an empty line the search gives npos, and npos + 1 wraps to 0, so the erase
            // clears an already empty string.
            trimmed.erase(trimmed.find_last_not_of(' ') + 1);
            EXPECT_EQ(back->Lines[i].Text(), trimmed) << i;
        }
        // Makes room for the next sample, whose import would otherwise be refused.
        DeleteFileA(Path("BACK.BLW").c_str());
    }
}

TEST_F(BlankXmlFile, TargetNames)
{
    // An empty target takes the source's name, and an extension is added where the target has
    // none. A relative target lies in the source's folder, while one with a drive or a server
    // stands on its own.
    const struct { const char* source; const char* target; const char* result; } cases[] = {
        {"C:\\B\\FORM.BLW", "", "C:\\B\\FORM.XML"},
        {"C:\\B\\FORM.BLW", "OUT", "C:\\B\\OUT.XML"},
        {"C:\\B\\FORM.BLW", "SUB\\OUT.DAT", "C:\\B\\SUB\\OUT.DAT"},
        {"C:\\B\\FORM.BLW", "D:\\X\\OUT", "D:\\X\\OUT.XML"},
        {"C:\\B\\FORM.BLW", "\\\\SERVER\\X\\OUT", "\\\\SERVER\\X\\OUT.XML"},
        {"FORM", "", "FORM.XML"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeTargetFileName(c.source, c.target, "XML"), c.result) << c.source << " " << c.target;
}

TEST_F(BlankXmlFile, OneSessionAtATimeAndImportsLoseNoBlank)
{
    const std::string blankFile = SampleFile("FORM.BLW", RichSample());
    ASSERT_TRUE(ConvertBlankToXml(blankFile, "FORM"));
    const std::string old = BuildBlank(StoredKindsSample());
    WriteFile(Path("OLD.BLW"), old);

    // Without overwrite an existing blank stays as it is.
    EXPECT_FALSE(ImportBlankFromXml(Path("FORM.XML"), "OLD", false));
    EXPECT_EQ(ReadFile(Path("OLD.BLW")), old);
    // A refused import makes no backup either.
    EXPECT_FALSE(PathExists(Path("OLD.BAK")));

    // A second session while an import runs answers false at once.
    static bool secondAnswered = true;
    // Static like the flag above, so the lambda can use both without a capture.
    static std::string busyBlank;
    busyBlank = blankFile;
    ResolveBlankTarget = [](const std::string& name) {
        EXPECT_TRUE(XmlBlankSessionActive());
        // A success of any of the three calls makes the flag true, so false means that all three
        // were tried and refused. The flag starts as true, which also exposes a hook that never
        // ran.
        secondAnswered = ConvertBlankToXml(busyBlank, "SECOND") || ImportBlankFromXml(busyBlank, "THIRD", true)
            || BlankListToXml(busyBlank + ".LST", {});
        return name;
    };
    EXPECT_TRUE(ImportBlankFromXml(Path("FORM.XML"), "OLD", true));
    EXPECT_FALSE(secondAnswered);
    EXPECT_FALSE(XmlBlankSessionActive());
    EXPECT_FALSE(PathExists(Path("SECOND.XML")));
    // With overwriting allowed, the replaced blank is kept byte for byte under the BAK extension.
    EXPECT_EQ(ReadFile(Path("OLD.BAK")), old);
    ResolveBlankTarget = nullptr;

    // A document that cannot be read: the blank it would replace stays, and
    // no new blank is left behind.
    WriteFile(Path("BROKEN.XML"), "<blank><text><line>a</line>");
    // The successful import above replaced OLD.BLW, so its former bytes are put back first.
    WriteFile(Path("OLD.BLW"), old);
    EXPECT_FALSE(ImportBlankFromXml(Path("BROKEN.XML"), "OLD", true));
    EXPECT_EQ(ReadFile(Path("OLD.BLW")), old);
    EXPECT_FALSE(ImportBlankFromXml(Path("BROKEN.XML"), "NEW", true));
    EXPECT_FALSE(PathExists(Path("NEW.BLW")));
    EXPECT_FALSE(ImportBlankFromXml(Path("MISSING.XML"), "NEW", true));
    EXPECT_FALSE(ConvertBlankToXml(Path("MISSING.BLW"), ""));
}

TEST_F(BlankXmlFile, PartsOfADocumentLeaveTheRestAlone)
{
    TBlankModel blank(std::make_unique<TBlankEditorElementFactory>());
    blank.Lines = {TTextLine("kept")};
    // An empty text element, an object of unknown type and one without a type surround a single
    // usable chart. The load must succeed, keep the line already there, and take just the chart
    // and the two formulae.
    const std::string xml =
        "<blank><text/><objects><object type=\"no such\"/><object type=\"chart\"><location X=\"1\" Y=\"2\" "
        "Width=\"5\" Height=\"3\"/></object><object/></objects><events/>"
        "<formulae><line>a = 1</line><line>b = 2</line></formulae></blank>";
    auto cursor = TPluginXmlCursor::ParseText(xml);
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(LoadBlankXml(blank, *cursor));
    ASSERT_EQ(blank.Lines.size(), 1u);
    EXPECT_EQ(blank.Lines[0].Text(), "kept");
    ASSERT_EQ(blank.Elements.size(), 1u);
    EXPECT_EQ(blank.Elements[0]->Kind, 6);
    EXPECT_TRUE(blank.Events.empty());
    ASSERT_EQ(blank.Formulae.size(), 2u);
    EXPECT_EQ(blank.Formulae[1].Text(), "b = 2");
}

TEST_F(BlankXmlFile, TheBlankListAndTheFormulaeAsText)
{
    SampleBlank sample = RichSample();
    // The second formula is longer than 255 characters, and the text export at the end cuts it to
    // that length.
    sample.Formulae = {"x = 1", std::string(300, 'f')};
    const std::string blankFile = SampleFile("LISTED.BLW", sample);
    auto blank = Load(blankFile);
    ASSERT_NE(blank, nullptr);
    ASSERT_TRUE(BlankListToXml(Path("LIST.XML"), {{"LISTED.BLW", &blank->Header}, {"OTHER.BLW", &blank->Header}}));
    standard_xml::ExpectStandardXml(Path("LIST.XML"));
    // A blank as people write them (texts without control characters) dumps
    // into a file any XML reader takes.
    SampleBlank form;
    form.Lines = {Cp1251("Приходный кассовый ордер"), "  N"};
    form.Elements = {{2, 12, 1, 8, 1, 0x84, 1, 1, 4, 0x08, 0, 1,
                      FieldData("NUMBER", 0, 1, 0, 2, Cp1251("номер"), "", "", 0x03, "", 0x08, 0, "ID1", 0, 0)}};
    ASSERT_TRUE(ConvertBlankToXml(SampleFile("FORM.BLW", form), ""));
    standard_xml::ExpectStandardXml(Path("FORM.XML"));
    auto list = TPluginXmlCursor::OpenDocument(ShortStr(Path("LIST.XML")));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->FindChild("blank"));
    std::string name;
    ASSERT_TRUE(list->GetAttr("filename", name));
    EXPECT_EQ(name, "LISTED.BLW");
    ASSERT_TRUE(list->FindChild("header"));
    // Starts with empty texts, so an equal title must have come from the document.
    TBlankHeader header("", "");
    ASSERT_TRUE(header.LoadXml(*list));
    EXPECT_EQ(header.Title.Text(), blank->Header.Title.Text());
    // Leads from the header back up to its blank element. NextSibling then reaches the second
    // blank, not a neighbour of the header.
    ASSERT_TRUE(list->EndElement());
    ASSERT_TRUE(list->NextSibling());
    ASSERT_TRUE(list->GetAttr("filename", name));
    EXPECT_EQ(name, "OTHER.BLW");

    ASSERT_TRUE(ExportBlankToText(blankFile, ""));
    EXPECT_EQ(ReadFile(Path("LISTED.TXT")), "x = 1\r\n" + std::string(255, 'f') + "\r\n");
}

TEST_F(BlankXmlFile, MutatedDocumentsReadWithoutHarm)
{
    // A small blank with one element of each kind keeps the parses short.
    SampleBlank compact = StoredKindsSample();
    // Keeps the first element of each kind, in the order of the sample.
    std::vector<SampleElement> firstOfKind;
    for (const SampleElement& element : compact.Elements) {
        bool seen = false;
        for (const SampleElement& kept : firstOfKind)
            seen = seen || kept.Kind == element.Kind;
        if (!seen)
            firstOfKind.push_back(element);
    }
    compact.Elements = firstOfKind;
    compact.Lines = {"page"};
    compact.Formulae = {"x = 1"};
    // The minimum makes this a pure cut: a sample without events does not gain an empty one.
    compact.Events.resize(std::min<std::size_t>(compact.Events.size(), 1));
    std::vector<std::string> samples;
    for (const SampleBlank& sample : {compact}) {
        const std::string file = SampleFile("FUZZ.BLW", sample);
        ASSERT_TRUE(ConvertBlankToXml(file, ""));
        samples.push_back(ReadFile(Path("FUZZ.XML")));
    }
    // Every mutation through an in-memory parser, a share of them through
    // the plug-in's, whose session costs more.
    std::mt19937 random(42);
    constexpr int kMutations = 100000;
    // One document in 50 goes through the plug-in, which makes 2000 of the 100000.
    constexpr int kPluginShare = 50;
    int read = 0;
    for (int i = 0; i < kMutations; ++i) {
        std::string text = samples[static_cast<std::size_t>(i) % samples.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        // Stops once a cut has emptied the text, because the remainder by a size of 0 is
        // undefined.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 5) {
            case 0: text[at] = static_cast<char>(random()); break;
            case 1: text.resize(at); break;
            // One of seven characters: those that shape markup, a space, and a control character
            // that XML does not allow.
            case 2: text.insert(at, 1, "<>/\"= \x01"[random() % 7]); break;
            case 3: text.erase(at, 1 + random() % 16); break;
            default: text.insert(at, text.substr(random() % text.size(), random() % 64)); break;
            }
        }
        TBlankModel blank(std::make_unique<TBlankEditorElementFactory>());
        if (i % kPluginShare == 0) {
            auto cursor = TPluginXmlCursor::ParseText(text);
            // Refusing a damaged document is a valid outcome; nothing was loaded, so there is
            // nothing to check.
            if (cursor == nullptr || cursor->Failed())
                continue;
            read += LoadBlankXml(blank, *cursor) ? 1 : 0;
        } else {
            // Passed as a C string, so a zero byte among the mutations ends the document there.
            PugiCursor cursor(text.c_str());
            read += LoadBlankXml(blank, cursor) ? 1 : 0;
        }
        // Checked whether or not the load succeeded, since a load broken off halfway must also
        // leave lines within the limit.
        for (const TTextLine& line : blank.Lines)
            ASSERT_LE(line.Length(), 255);
        // An element needs some text to come from, so more elements than bytes would mean they
        // were made out of nothing.
        ASSERT_LE(blank.Elements.size(), text.size());
    }
    // If no document loaded at all, the loop would have tested nothing but refusals.
    EXPECT_GT(read, 0);
}
