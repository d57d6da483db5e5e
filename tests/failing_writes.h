// Every file step of a change made to fail once, in turn: the change runs
// again and again over a fresh fixture, the first run with its first write
// (swap, copy) failing, the next with its second, until a run finishes
// without reaching the step meant to fail. After each run the caller checks
// that the stored data is either the old whole or the new whole.
#pragma once

#include <functional>
#include <string>

#include "core/file_swap.h"

namespace failing_writes {

inline int failAt = 0;
inline int steps = 0;
inline std::string failed;

inline bool CountedStep(const std::string& name)
{
    if (++steps != failAt)
        return true;
    failed = name;
    return false;
}

// setup makes the fixture; change runs and answers its own outcome; check
// gets that outcome and whether a step was made to fail (the name of the
// file then in failed). Answers the number of steps of a run that fails
// none.
inline int EachStepFailingInTurn(const std::function<void()>& setup, const std::function<bool()>& change,
                                 const std::function<void(bool succeeded, bool stepFailed)>& check)
{
    for (int n = 1;; ++n) {
        setup();
        steps = 0;
        failAt = n;
        failed.clear();
        const FileStepHook saved = FileStepAllowed;
        FileStepAllowed = &CountedStep;
        const bool succeeded = change();
        FileStepAllowed = saved;
        const bool stepFailed = steps >= n;
        check(succeeded, stepFailed);
        if (!stepFailed || n > 1000)
            return steps;
    }
}

}  // namespace failing_writes
