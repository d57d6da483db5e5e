// Status calls of the office exporters.
#include "sheet/exporters/exporter_status.h"

#include "sheet/tasks/number_text.h"

namespace tblx {

// The text is loaded from the resources only when a status is lent, so a quiet export does not
// look it up.
void ExporterStatus::SetText(unsigned textId) const {
  if (status_) status_->SetText(LoadResourceText(textId));
}

void ExporterStatus::SetPosition(int percent) const {
  if (status_) status_->SetPosition(percent);
}

void ExporterStatus::CheckCancel() const {
  if (status_) status_->CheckCancel();
}

}  // namespace tblx
