// The progress channel of an office exporter: lent by the caller for the
// length of one Start or Run call, and quiet when none is lent.
#pragma once

#include "sheet/tasks/status.h"

namespace tblx {

class ExporterStatus {
 public:
  // Binds a status (may be null) until the lease ends, also by an exception.
  class Lease {
   public:
    Lease(ExporterStatus& owner, IStatus* status) : owner_(owner) { owner_.status_ = status; }
    ~Lease() { owner_.status_ = nullptr; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

   private:
    ExporterStatus& owner_;
  };

  // Each throws export_error 7 once the user pressed Stop.
  void SetText(unsigned textId) const;
  void SetPosition(int percent) const;
  void CheckCancel() const;

 private:
  IStatus* status_ = nullptr;
};

}  // namespace tblx
