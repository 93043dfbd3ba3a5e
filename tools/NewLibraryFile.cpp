#include "tools/NewLibraryFile.h"

#include "archive/SideFiles.h"
#include "db/Schema.h"

#include <QFile>

namespace NewLibraryFile {

bool create(const QString &path, QString *error)
{
    if (const QString stale = SideFiles::refusalFor(path); !stale.isEmpty()) {
        *error = stale;
        return false;
    }
    if (Schema::createLibrary(path, error))
        return true;
    // createLibrary leaves an existing path untouched and removes a file it made itself; none of the
    // side files existed before, so whatever stands there now is its own.
    SideFiles::removeAll(path);
    return false;
}

void removeMade(const QString &path)
{
    QFile::remove(path);
    SideFiles::removeAll(path);
}

} // namespace NewLibraryFile
