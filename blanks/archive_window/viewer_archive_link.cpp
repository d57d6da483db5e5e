// The archive window's side of the viewing machine: the link over a viewer
// and a new viewer filled from a record.
#include "blanks/archive_window/archive_viewer_link.h"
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
    TWindowBase* client = Application && Application->MainWindow ? Application->MainWindow->ClientWindow() : nullptr;
    TViewFrame* frame = CreateForViewing(client, false, blankFile);
    if (frame == nullptr || frame->Viewer() == nullptr)
        return false;
    frame->Viewer()->FillFromArchive = false;
    if (record)
        frame->Viewer()->FillFromArchiveRecord(*record);
    return true;
}
