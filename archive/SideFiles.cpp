/*
 * Finds or deletes the files whose names are a library's path plus a suffix from kSuffixes; both
 * functions build those names as text, so the library itself need not exist.
 */
#include "archive/SideFiles.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace SideFiles {

QString refusalFor(const QString &path)
{
    for (const QString &suffix : kSuffixes) {
        const QFileInfo side(path + suffix);
        // exists() follows links, so a dangling link shows up through isSymLink() alone.
        if (side.exists() || side.isSymLink())
            return u"%1 exists: it belongs to an earlier file and would be played into the new one; remove it "
                   u"first"_s.arg(path + suffix);
    }
    return {};
}

void removeAll(const QString &path)
{
    for (const QString &suffix : kSuffixes)
        QFile::remove(path + suffix);
}

} // namespace SideFiles
