#include "tools/NewLibraryFile.h"

#include "db/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace NewLibraryFile {

namespace {

// The files SQLite may leave beside a library. A journal left beside a path is played into whatever
// file is put there later, so a failed create leaves none of them.
const QStringList kSideFileSuffixes{u"-journal"_s, u"-wal"_s, u"-shm"_s};

// None of these existed before the create began, so whatever stands there now is its own.
void removeSideFiles(const QString &path)
{
    for (const QString &suffix : kSideFileSuffixes)
        QFile::remove(path + suffix);
}

} // namespace

bool create(const QString &path, QString *error)
{
    for (const QString &suffix : kSideFileSuffixes) {
        if (QFileInfo::exists(path + suffix) || QFileInfo(path + suffix).isSymLink()) {
            *error = u"%1 exists: it belongs to an earlier file and would be played into the new one; remove it "
                     u"first"_s.arg(path + suffix);
            return false;
        }
    }
    if (Schema::createLibrary(path, error))
        return true;
    // createLibrary leaves an existing path untouched and removes a file it made itself.
    removeSideFiles(path);
    return false;
}

void removeMade(const QString &path)
{
    QFile::remove(path);
    removeSideFiles(path);
}

} // namespace NewLibraryFile
