// Reading a blank in a hidden viewing machine to run one job over it: a view
// factory makes the document view of a load-only frame; the document view
// (TBlankDocView) reads its blank without a program and then runs its job
// (Process) while the frame still exists; the frame then closes unseen.
// Listing a blank's texts for the find tools is one such job.
#pragma once

#include <cstdint>
#include <string>

#include "blanks/viewer/viewing_machine.h"

class TWindowBase;

class TBlankDocView : public TViewingMachine {
public:
    TBlankDocView(TWindowBase* frame, void* data, const std::string& fileName);

    void* Data = nullptr;
    // Set while the job runs: the view and its frame refuse to close.
    bool Busy = false;
    bool Loading = false;

    // The job, run once the blank has been read.
    virtual void Process(void* data) = 0;

    // The blank editor's reading (no program), then the job.
    bool ReadBlankTemplate(const std::vector<std::uint8_t>& bytes, bool headerAndText, bool silent) override;
    bool CanClose() override;
};

class TViewFactory {
public:
    virtual ~TViewFactory() = default;
    // The document view of the frame; nil when none can be made.
    virtual TBlankDocView* BuildView(TWindowBase* frame, void* data, const std::string& fileName) = 0;
};

// Opens the blank in a hidden load-only frame whose view the factory makes,
// pumps messages until the frame has closed again and answers whether the
// frame (and so the view with its blank) could be made.
bool OpenViewFrame(const std::string& fileName, TViewFactory& factory, void* data);

// A factory over a job given as a callable: the view runs it with itself.
template <class Job>
class TJobViewFactory : public TViewFactory {
public:
    explicit TJobViewFactory(Job job) : job_(std::move(job)) {}
    TBlankDocView* BuildView(TWindowBase* frame, void* data, const std::string& fileName) override
    {
        class TJobView : public TBlankDocView {
        public:
            TJobView(TWindowBase* frame, void* data, const std::string& fileName, Job& job)
                : TBlankDocView(frame, data, fileName), job_(job)
            {
            }
            void Process(void* data) override { job_(*this, data); }

        private:
            Job& job_;
        };
        return new TJobView(frame, data, fileName, job_);
    }

private:
    Job job_;
};

// Runs the job (called as job(view, data)) over the blank read in a hidden
// view; false when the blank could not be read.
template <class Job>
bool RunOverBlank(const std::string& fileName, Job job, void* data = nullptr)
{
    TJobViewFactory<Job> factory(std::move(job));
    return OpenViewFrame(fileName, factory, data);
}
