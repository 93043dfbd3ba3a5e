#pragma once

#include <QtGlobal>

#include <functional>

// Counts the bytes SQLite reads from the files of a connection opened through kVfsName, for the
// progress of work that runs inside one statement (integrity_check walks every page in one step,
// with no progress callback between). The reads are counted on the thread that makes them.
namespace CountingReads {

// The VFS to name in sqlite3_open_v2(); the default VFS with every read counted.
const char *vfsName();

// While it lives, every read on this thread through the VFS calls onRead with the bytes read so far.
class Scope
{
public:
    explicit Scope(std::function<void(qint64 bytesRead)> onRead);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    // For the VFS: a read of this many bytes on this thread.
    static void count(qint64 bytes);

private:
    std::function<void(qint64 bytesRead)> m_onRead;
    qint64 m_bytes = 0;
    Scope *m_outer;
};

} // namespace CountingReads
