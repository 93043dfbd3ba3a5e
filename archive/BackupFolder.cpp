/*
 * Works out where the copies of a library go and how their files are named. forLibrary() picks the
 * folder from the connection's dialect, ensure() makes it, and the remaining functions build or
 * read parts of a file name. stamp() and timeOf() share one format, so a name written by one can
 * be read back by the other.
 */
#include "archive/BackupFolder.h"

#include "db/Dialect.h"
#include "db/LibraryLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace BackupFolder {

namespace {

// Fixed width from year down to millisecond, so sorting by name sorts by time. It holds no time
// zone.
const QString kStampFormat = u"yyyyMMdd-HHmmss-zzz"_s;

} // namespace

QString of(const QString &libraryPath)
{
    return QFileInfo(libraryPath).absoluteDir().filePath(kFolderName);
}

QString libraryPathOf(const QSqlDatabase &db)
{
    // The program's connections name their file as a file: URI with options after '?'.
    const QUrl uri(db.databaseName());
    return uri.isLocalFile() ? uri.toLocalFile() : QString();
}

QString forLibrary(const QSqlDatabase &db)
{
    if (dialectOf(db) == Dialect::Postgres)
        return QDir(LibraryLocation::dataFolder(QCoreApplication::applicationDirPath())).filePath(kFolderName);
    const QString library = libraryPathOf(db);
    return library.isEmpty() ? QString() : of(library);
}

bool ensure(const QString &folder, QString *error)
{
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return true;
    *error = u"cannot make the folder %1"_s.arg(folder);
    return false;
}

QString stamp(const QDateTime &when)
{
    return when.toString(kStampFormat);
}

QDateTime timeOf(const QString &stamp)
{
    return QDateTime::fromString(stamp, kStampFormat);
}

QString fileNamePart(const QString &text)
{
    QString part;
    for (const QChar c : text) {
        // Counts UTF-16 units, so the cut can fall inside a pair.
        if (part.size() >= 40)
            break;
        const bool reserved = c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c);
        part += reserved ? u'_' : c;
    }
    // A surrogate pair cut in half is no character.
    if (!part.isEmpty() && part.back().isHighSurrogate())
        part.chop(1);
    return part;
}

} // namespace BackupFolder
