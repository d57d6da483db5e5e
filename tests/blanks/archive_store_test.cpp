// Storing a filled blank in its archive through the archive window, as the
// viewing machine does it unseen: a record of the same key replaced on Yes,
// and a store that does not reach the file reported, never lost.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "blanks/archive/archive_file.h"
#include "blanks/archive/blank_archive.h"
#include "blanks/archive_window/archive_viewer_link.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/list/blank_files.h"
#include "core/res_text.h"
#include "dialog_answer.h"
#include "reports/table_view.h"
#include "tests/failing_writes.h"
#include "ui/window.h"

namespace {

// Stores a filled blank through the archive window and compares the archive file's records and the
// message boxes with what is expected. The fixture writes a blank file, names an archive beside it
// and creates a parent window; MakeArchive then lays down three known records. TFilledBlank plays
// the viewer and hands over a record keyed N1, which the archive already holds, so the store meets
// a record to replace. Texts reads the file back as "key=text" strings in stored order.
std::unique_ptr<TArchiveRecord> NumberedRecord(const std::string& number, const std::string& text, std::int32_t time)
{
    auto record = std::make_unique<TArchiveRecord>();
    record->Date = 46000;
    record->Time = time;
    // Value 0, NUM, is the key, matching the MainIdent that SetUp gives the blank.
    record->KeyIndex = 0;
    record->Values.push_back(TFieldValue::CreateText("NUM", {TTextLine(number)}));
    record->Values.push_back(TFieldValue::CreateText("TEXT", {TTextLine(text)}));
    return record;
}

// The viewer's side: the blank's values, the key first.
class TFilledBlank : public TArchiveViewerLink {
public:
    TFilledBlank(std::string blank, TWindowBase* window) : blank_(std::move(blank)), window_(window) {}
    std::string BlankFile() override { return blank_; }
    std::unique_ptr<TArchiveRecord> CollectArchiveRecord(const std::string&) override { return NumberedRecord("N1", "new", 0); }
    void FillFromArchiveRecord(const TArchiveRecord&) override {}
    void SetArchiveLinked() override { ++linked; }
    void PackLists() override {}
    TWindowBase* Window() override { return window_; }
    int linked = 0;

private:
    std::string blank_;
    TWindowBase* window_;
};

std::vector<std::string> Texts(const std::string& archive)
{
    std::vector<std::string> texts;
    for (const auto& record : TBlankArchive::Create(archive)->ReadAll())
        texts.push_back(record->Values[0]->DisplayText().Str() + "=" + record->Values[1]->DisplayText().Str());
    return texts;
}

class ArchiveStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        // The path is static and outlives the fixture, so TearDown has to clear it as well as
        // remove the file.
        TTableView::SettingsFile = (folder / "lv_archive_store.ini").string();
        blank = (folder / "LV_STORE.BLW").string();
        archive = (folder / "LV_STORE.BAR").string();
        TBlankParams params = NewBlankParams("");
        params.Archive = "LV_STORE.BAR";
        params.MainIdent = "NUM";
        ASSERT_TRUE(WriteNewBlankFile(blank, params));
        place = std::make_unique<TWindow>(nullptr, "place");
        place->Style = WS_OVERLAPPEDWINDOW;
        ASSERT_TRUE(place->CreateHandle());
    }
    void TearDown() override
    {
        place.reset();
        std::filesystem::remove(TTableView::SettingsFile);
        TTableView::SettingsFile.clear();
        // DeleteFileA merely fails on a missing file, so this also works when SetUp stopped early.
        DeleteFileA(blank.c_str());
        DeleteFileA(archive.c_str());
    }
    void MakeArchive()
    {
        // Every round must start from the same three records; appending to a leftover archive
        // would add to it instead.
        DeleteFileA(archive.c_str());
        auto file = TBlankArchive::Create(archive);
        ASSERT_TRUE(file->Append(*NumberedRecord("N0", "a", 1), false));
        ASSERT_TRUE(file->Append(*NumberedRecord("N1", "old", 2), false));
        ASSERT_TRUE(file->Append(*NumberedRecord("N2", "c", 3), false));
    }

    std::string blank, archive;
    std::unique_ptr<TWindow> place;
};

}  // namespace

// Yes to "replace?" with each file step of the change failing in turn: the
// archive keeps the old record and the user is told, or holds the new one
// in its place.
TEST_F(ArchiveStore, AReplaceThatCannotBeWrittenKeepsTheOldRecordAndSaysSo)
{
    const std::vector<std::string> old{"N0=a", "N1=old", "N2=c"};
    // The replacement moves to the end: N1 was second, and the new N1 comes after N2.
    const std::vector<std::string> replaced{"N0=a", "N2=c", "N1=new"};
    const std::string notChanged = LoadResString(10387).Str();
    TFilledBlank viewer(blank, place.get());
    const int steps = failing_writes::EachStepFailingInTurn(
        [&] { MakeArchive(); }, [&] {
            BoxAnswer boxes({IDYES});
            // The viewer object lives through all rounds, so without this reset a second good
            // store would count 2 and look like a failure.
            viewer.linked = 0;
            RunViewerArchive(viewer, archive, false);
            EXPECT_GE(boxes.Texts().size(), 1u);
            // A good store shows one box, the replace question, and links the blank once; a
            // failure message would make it two boxes.
            return boxes.Texts().size() == 1 && viewer.linked == 1;
        },
        [&](bool succeeded, bool stepFailed) {
            const std::vector<std::string> now = Texts(archive);
            if (succeeded) {
                EXPECT_EQ(now, replaced) << failing_writes::failed;
                return;
            }
            EXPECT_TRUE(stepFailed);
            EXPECT_EQ(now, old) << failing_writes::failed;
            // The action's BoxAnswer object is gone by now, hence the static call. The assertion
            // also guards index 1 below.
            ASSERT_EQ(BoxAnswer::Texts().size(), 2u);
            EXPECT_EQ(BoxAnswer::Texts()[1], notChanged);
        });
    // Keeps the test from passing when hardly any failing step was tried.
    EXPECT_GE(steps, 2);

    // Another work place holds the archive past the wait.
    MakeArchive();
    {
        TArchiveLock neighbour(archive, 0);
        // Shortens the wait from 10000 ms so the store gives up quickly. The setting is static, so
        // it is put back before the ASSERT below, which could leave the test early.
        TBlankArchive::LockWaitMs = 50;
        BoxAnswer boxes({IDYES});
        RunViewerArchive(viewer, archive, false);
        TBlankArchive::LockWaitMs = 10000;
        ASSERT_EQ(boxes.Texts().size(), 2u);
        EXPECT_EQ(boxes.Texts()[1], notChanged);
    }
    EXPECT_EQ(Texts(archive), old);
}
