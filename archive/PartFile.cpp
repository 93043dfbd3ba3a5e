#include "archive/PartFile.h"

#include "archive/ArchiveLog.h"
#include "archive/DurableFile.h"
#include "archive/SideFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// ".NAME.vantrel-partN", then perhaps the suffix of one of SQLite's side files.
const QRegularExpression kPartName(u"^(\\..+\\.vantrel-part\\d+)(-journal|-wal|-shm)?$"_s);

} // namespace

PartFile::~PartFile()
{
    remove();
}

bool PartFile::isPartName(const QString &name)
{
    return kPartName.match(name).hasMatch();
}

bool PartFile::make(const QString &destination, QString *error)
{
    remove();
    const QFileInfo info(destination);
    removeAbandoned(info.absolutePath());
    for (int i = 0;; ++i) {
        const QString candidate = info.dir().filePath(u".%1.vantrel-part%2"_s.arg(info.fileName()).arg(i));
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink() ||
            !SideFiles::refusalFor(candidate).isEmpty())
            continue;
        QString problem;
        m_hold = DurableFile::claimNew(candidate, &problem);
        if (m_hold >= 0) {
            m_path = candidate;
            return true;
        }
        // Another process took the name between the look and the making: try the next one.
        if (QFileInfo::exists(candidate))
            continue;
        *error = problem;
        return false;
    }
}

QString PartFile::path() const
{
    return m_path;
}

void PartFile::remove()
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    SideFiles::removeAll(m_path);
    DurableFile::release(m_hold);
    m_hold = -1;
    m_path.clear();
}

void PartFile::removeAbandoned(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = kPartName.match(name);
        if (!match.hasMatch())
            continue;
        const QString part = dir.filePath(match.captured(1));
        const bool isSideFile = !match.captured(2).isEmpty();
        // A side file goes with its part file, or alone once that is gone; a part file when nobody holds it.
        if (isSideFile ? QFileInfo::exists(part) : DurableFile::isClaimed(part))
            continue;
        if (QFile::remove(dir.filePath(name)))
            qCInfo(lcArchive) << "removed" << dir.filePath(name) << "left by a copy that did not finish";
        if (!isSideFile)
            SideFiles::removeAll(part);
    }
}
