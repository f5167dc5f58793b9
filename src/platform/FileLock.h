#pragma once

#include "platform/Result.h"

#include <QString>

namespace platform {

// An advisory lock on a file, shared by every process that takes the same file. The operating
// system drops it when its holder ends in any way, a crash or a kill included, so a lock can
// never outlive the run it guards. Two FileLock objects of one process also exclude each other.
class FileLock {
public:
    explicit FileLock(QString path);
    ~FileLock(); // releases a held lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock if nobody holds it, without waiting: true when taken, false when another
    // holds it, a failure when the file cannot be opened or locked at all (creates the file).
    Result<bool> tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace platform
