// Another work place's edit made just before this one's record lock: the
// moment between reading a row and locking it, where a script hook may run.
// While installed, the first locking read of a record asks the peer the
// command first.
#pragma once

#include <string>

#include "db/engine/bde_engine.h"
#include "tests/db/test_processes.h"

namespace edit_before_lock {

inline db_test::Peer* peer = nullptr;
inline std::string command;
inline std::string answer;
inline decltype(bde::EngineEntries::BdeGetRecord) realGet = nullptr;

inline uint16_t BDEAPI GetRecord(hBdeCur cursor, uint16_t lock, void* buffer, BdeRecProps* props)
{
    if (lock == BDE_WRITELOCK && !command.empty()) {
        answer = peer->Ask(command);
        command.clear();
    }
    return realGet(cursor, lock, buffer, props);
}

class TEditBeforeLock {
 public:
    TEditBeforeLock(db_test::Peer& other, const std::string& otherCommand)
    {
        peer = &other;
        command = otherCommand;
        answer.clear();
        realGet = Bde().BdeGetRecord;
        Bde().BdeGetRecord = &GetRecord;
    }
    ~TEditBeforeLock() { Bde().BdeGetRecord = realGet; }
    TEditBeforeLock(const TEditBeforeLock&) = delete;
    TEditBeforeLock& operator=(const TEditBeforeLock&) = delete;
    // The peer's answer; empty while no lock was taken.
    const std::string& Answer() const { return answer; }
};

}  // namespace edit_before_lock
