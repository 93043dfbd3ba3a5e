/*
 * Wraps SQLite's default VFS so that the bytes read can be reported while a statement runs. A file
 * opened through vfsName() gets a header in front of the default VFS's own file; its method table
 * sends calls on to that file, and countedRead() also tells Scope::count(). That adds to the
 * innermost Scope of the reading thread and calls its callback with the running total.
 */
#include "archive/CountingReads.h"

#include <sqlite3.h>

#include <mutex>

namespace CountingReads {

namespace {

// The innermost living Scope of this thread, or null when reads go unreported.
thread_local Scope *t_scope = nullptr;

// The default VFS's file follows this header in the same allocation.
struct CountingFile {
    // Must stay the first member: SQLite passes a pointer to it, and real() casts that pointer
    // back to the whole CountingFile.
    sqlite3_file base;
    sqlite3_file *real;
    // A copy for each file, because iVersion is lowered to what its real file supports.
    sqlite3_io_methods methods;
};

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<CountingFile *>(file)->real;
}

const sqlite3_io_methods *realMethods(sqlite3_file *file)
{
    return real(file)->pMethods;
}

int countedRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    const int rc = realMethods(file)->xRead(real(file), buffer, amount, offset);
    // A short read at the end of the file still counts as the full amount asked for: 4096
    // requested with 100 bytes left adds 4096.
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ)
        Scope::count(amount);
    return rc;
}

// Everything but the read goes to the default VFS's file unchanged.
const sqlite3_io_methods kForwarding = {
    3,
    [](sqlite3_file *f) { return realMethods(f)->xClose(real(f)); },
    countedRead,
    [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) { return realMethods(f)->xWrite(real(f), b, n, o); },
    [](sqlite3_file *f, sqlite3_int64 size) { return realMethods(f)->xTruncate(real(f), size); },
    [](sqlite3_file *f, int flags) { return realMethods(f)->xSync(real(f), flags); },
    [](sqlite3_file *f, sqlite3_int64 *size) { return realMethods(f)->xFileSize(real(f), size); },
    [](sqlite3_file *f, int lock) { return realMethods(f)->xLock(real(f), lock); },
    [](sqlite3_file *f, int lock) { return realMethods(f)->xUnlock(real(f), lock); },
    [](sqlite3_file *f, int *out) { return realMethods(f)->xCheckReservedLock(real(f), out); },
    [](sqlite3_file *f, int op, void *arg) { return realMethods(f)->xFileControl(real(f), op, arg); },
    [](sqlite3_file *f) { return realMethods(f)->xSectorSize(real(f)); },
    [](sqlite3_file *f) { return realMethods(f)->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
        return realMethods(f)->xShmMap(real(f), page, size, extend, out);
    },
    [](sqlite3_file *f, int offset, int n, int flags) { return realMethods(f)->xShmLock(real(f), offset, n, flags); },
    [](sqlite3_file *f) { realMethods(f)->xShmBarrier(real(f)); },
    [](sqlite3_file *f, int deleteFlag) { return realMethods(f)->xShmUnmap(real(f), deleteFlag); },
    [](sqlite3_file *f, sqlite3_int64 o, int n, void **out) { return realMethods(f)->xFetch(real(f), o, n, out); },
    [](sqlite3_file *f, sqlite3_int64 o, void *p) { return realMethods(f)->xUnfetch(real(f), o, p); },
};

// SQLite keeps the pointer it is given at registration, so this must have static lifetime.
sqlite3_vfs g_vfs;
sqlite3_vfs *g_default = nullptr;

int openCounted(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *counting = reinterpret_cast<CountingFile *>(file);
    counting->real = reinterpret_cast<sqlite3_file *>(counting + 1);
    const int rc = g_default->xOpen(g_default, name, counting->real, flags, outFlags);
    // The test is on pMethods, not rc: SQLite calls xClose even after a failed open when pMethods
    // is set, and the real file must then be closed through the wrapper. Null tells SQLite there
    // is nothing to close.
    if (!counting->real->pMethods) {
        file->pMethods = nullptr;
        return rc;
    }
    // The methods of a version the default file lacks stay unused, as SQLite reads the version first.
    counting->methods = kForwarding;
    counting->methods.iVersion = qMin(kForwarding.iVersion, counting->real->pMethods->iVersion);
    file->pMethods = &counting->methods;
    return rc;
}

} // namespace

const char *vfsName()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_initialize();
        g_default = sqlite3_vfs_find(nullptr);
        // Every other call of the VFS goes to the default one's own code, which reads nothing of
        // the VFS it is handed but the fields copied here.
        g_vfs = *g_default;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "vantrel-counting-reads";
        // SQLite allocates this much for a file, so it must cover the header and the default VFS's
        // file behind it.
        g_vfs.szOsFile = int(sizeof(CountingFile)) + g_default->szOsFile;
        g_vfs.xOpen = openCounted;
        // Zero leaves the default VFS as it was; a connection is counted when it names this one.
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

// Scopes on one thread form a stack. A new one hides the outer until it ends, and the outer then
// goes on from its own total, without the bytes read in between. Destroy them in reverse order on
// the thread that made them.
Scope::Scope(std::function<void(qint64 bytesRead)> onRead)
    : m_onRead(std::move(onRead))
    , m_outer(t_scope)
{
    t_scope = this;
}

Scope::~Scope()
{
    t_scope = m_outer;
}

void Scope::count(qint64 bytes)
{
    if (!t_scope)
        return;
    t_scope->m_bytes += bytes;
    // Runs inside SQLite's read and is called unchecked, so the function must not be empty. Two
    // reads of 4096 report 4096, then 8192.
    t_scope->m_onRead(t_scope->m_bytes);
}

} // namespace CountingReads
