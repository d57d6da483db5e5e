// The archive window's link to the viewing machine it serves: the viewer's
// own header and the table view's do not meet in one unit, so each side
// knows the other only through this.
#pragma once

#include <memory>
#include <string>

#include "blanks/archive/archive_record.h"

class TViewingMachine;
class TWindowBase;

// What the archive window asks of the viewing machine it serves.
class TArchiveViewerLink {
public:
    virtual ~TArchiveViewerLink() = default;
    virtual std::string BlankFile() = 0;
    virtual std::unique_ptr<TArchiveRecord> CollectArchiveRecord(const std::string& keyIdentifier) = 0;
    virtual void FillFromArchiveRecord(const TArchiveRecord& record) = 0;
    virtual void SetArchiveLinked() = 0;
    virtual void PackLists() = 0;
    virtual TWindowBase* Window() = 0;
};

// A new viewer of the blank filled from the record (none: the blank as it
// opens, without its archive's last record); false when it did not open.
bool OpenBlankFilledFrom(const std::string& blankFile, const TArchiveRecord* record);

// The viewing machine's archive: the dialog with the attached window
// (show), or the blank stored silently (no dialog seen).
void RunViewerArchive(TArchiveViewerLink& viewer, const std::string& archiveFile, bool show);
void RunViewerArchive(TViewingMachine& viewer, const std::string& archiveFile, bool show);
// The standalone archive window of the chooser's archive mode; false when
// it did not appear (not readable: the user was told; empty: the blank
// opened to be filled instead).
bool OpenArchiveFrameOf(const std::string& archiveFile, const std::string& blankFile);
