// The archive window's side of the viewing machine: the link over a viewer
// and a new viewer filled from a record.
#include "blanks/archive_window/archive_viewer_link.h"
#include "blanks/list/blank_opening.h"
#include "blanks/viewer/viewing_machine.h"
#include "ui/application_base.h"

namespace {

class TViewerLink : public TArchiveViewerLink {
public:
    explicit TViewerLink(TViewingMachine& viewer) : viewer_(viewer) {}
    std::string BlankFile() override { return viewer_.FileName; }
    std::unique_ptr<TArchiveRecord> CollectArchiveRecord(const std::string& key) override
    {
        return viewer_.CollectArchiveRecord(key);
    }
    void FillFromArchiveRecord(const TArchiveRecord& record) override { viewer_.FillFromArchiveRecord(record); }
    void SetArchiveLinked() override { viewer_.ArchiveLinked = true; }
    void PackLists() override { viewer_.Document.PackLists(); }
    TWindowBase* Window() override { return &viewer_; }

private:
    TViewingMachine& viewer_;
};

}  // namespace

void RunViewerArchive(TViewingMachine& viewer, const std::string& archiveFile, bool show)
{
    TViewerLink link(viewer);
    RunViewerArchive(link, archiveFile, show);
}

bool OpenBlankFilledFrom(const std::string& blankFile, const TArchiveRecord* record)
{
    // An open viewer of the blank comes forward and takes the record; a new
    // one opens without the archive's last record, which the chosen record
    // replaces.
    TViewingMachine* viewer = nullptr;
    if (HWND open = ActivateOpenViewer(blankFile)) {
        viewer = ViewingMachineOfWindow(open);
    } else {
        TWindowBase* client =
            Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
        TViewFrame* frame = CreateForViewing(client, false, blankFile, false);
        viewer = frame ? frame->Viewer() : nullptr;
    }
    if (viewer == nullptr)
        return false;
    if (record)
        viewer->FillFromArchiveRecord(*record);
    return true;
}
