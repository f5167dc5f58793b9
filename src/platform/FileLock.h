#pragma once

#include "platform/Result.h"

#include <QString>

namespace platform {

// An advisory lock on a file, shared by every process that takes the same file. The operating
// system drops it when its holder ends in any way, a crash or a kill included, so a lock can
// never outlive the run it guards. Two FileLock objects of one process also exclude each other.
// The lock file is made readable and writable by its owner alone, whatever the umask, and is
// never reached through a link; it stays after the lock is released (removing it would let a
// second holder lock a new file while the first still holds the old one).
class FileLock {
public:
    explicit FileLock(QString path);
    ~FileLock(); // releases a held lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock if nobody holds it, without waiting: true when taken, false when another
    // holds it, a failure when the file cannot be opened or locked at all (creates the file).
    Result<bool> tryLock();
    // Takes the lock, waiting at most `limitMs` for another holder to release it: false when
    // the time ran out. The wait runs on the system clock: the holder is another program, whose
    // pace no test clock sets.
    Result<bool> lockWithin(int limitMs);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace platform
