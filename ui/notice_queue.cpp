// The queue of deferred notices.
#include "ui/notice_queue.h"

#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/notices_dialog.h"
#include "ui/window_base.h"

namespace {

std::vector<std::string>& Queue()
{
    static std::vector<std::string> queue;
    return queue;
}

}  // namespace

bool QueueNotice(std::string_view text)
{
    if (Queue().size() >= kNoticeQueueLimit)
        return false;
    std::string notice;
    for (char c : text)
        if (c != '\x03')
            notice += c;
    Queue().push_back(std::move(notice));
    return true;
}

void ShowQueuedNotices(TWindowBase* parent)
{
    if (Queue().empty())
        return;
    // The dialog takes the notices; when it cannot be built they are gone all the same.
    TWindowBase* dialog = TNoticesDialog::Create(parent, LoadResString(kTextNoticesTitle).Str().c_str());
    Queue().clear();
    if (dialog != nullptr)
        ExecDialogConfirmed(dialog, nullptr);
}

std::vector<std::string> TakeQueuedNotices()
{
    std::vector<std::string> taken;
    taken.swap(Queue());
    return taken;
}

const std::vector<std::string>& QueuedNotices() { return Queue(); }
