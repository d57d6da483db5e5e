// Deferred notices: messages collected during start-up or a long operation
// (at most 30) and shown afterwards together in the notices dialog.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TWindowBase;

inline constexpr std::size_t kNoticeQueueLimit = 30;

// Appends the text (its 0x03 characters removed); false, and the text
// dropped, once 30 notices wait.
bool QueueNotice(std::string_view text);
// Shows the waiting notices in the notices dialog and empties the queue;
// nothing when none waits.
void ShowQueuedNotices(TWindowBase* parent = nullptr);
// Empties the queue; the notices that waited, oldest first.
std::vector<std::string> TakeQueuedNotices();
// The notices waiting, oldest first.
const std::vector<std::string>& QueuedNotices();
