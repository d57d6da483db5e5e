// The queue of deferred notices.
#include "ui/notice_queue.h"

#include "core/message_box.h"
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
    std::string text;
    for (const std::string& notice : Queue())
        text += (text.empty() ? "" : "\n") + notice;
    Queue().clear();
    ShowInfoBox(parent, text);
}

const std::vector<std::string>& QueuedNotices() { return Queue(); }
