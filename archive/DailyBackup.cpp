#include "archive/DailyBackup.h"

#include "archive/ArchiveLog.h"
#include "archive/BackupFolder.h"
#include "archive/OnlineBackup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// Oldest first: the names carry their time stamps. Only the names the copy makes itself: a file of
// the user's that merely starts alike is never counted, let alone removed.
QStringList dailyCopies(const QString &folder)
{
    static const QRegularExpression ownName(u"^"_s + QRegularExpression::escape(DailyBackup::kPrefix) +
                                            u"\\d{8}-\\d{6}-\\d{3}"_s +
                                            QRegularExpression::escape(DailyBackup::kSuffix) + u'$');
    QStringList copies =
        QDir(folder).entryList({DailyBackup::kPrefix + u'*' + DailyBackup::kSuffix}, QDir::Files, QDir::Name);
    copies.removeIf([](const QString &name) { return !ownName.match(name).hasMatch(); });
    return copies;
}

} // namespace

DailyBackup::DailyBackup(QString libraryPath, int keptCopies)
    : m_libraryPath(std::move(libraryPath))
    , m_keptCopies(qMax(1, keptCopies))
{
}

DailyBackup::~DailyBackup()
{
    m_stop = true;
    wait();
}

bool DailyBackup::isDue(const QString &libraryPath, const QDate &today)
{
    const QString folder = BackupFolder::of(libraryPath);
    const QStringList copies = dailyCopies(folder);
    if (copies.isEmpty())
        return true;
    const QFileInfo newest(QDir(folder).filePath(copies.last()));
    if (newest.lastModified().date() >= today)
        return false;
    return QFileInfo(libraryPath).lastModified() > newest.lastModified();
}

void DailyBackup::start(const QDate &today)
{
    if (m_thread.joinable() || !isDue(m_libraryPath, today))
        return;
    m_running = true;
    m_thread = std::thread([this] {
        m_copied = copy();
        m_running = false;
    });
}

bool DailyBackup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_copied;
}

bool DailyBackup::isRunning() const
{
    return m_running;
}

bool DailyBackup::copy()
{
    const QString folder = BackupFolder::of(m_libraryPath);
    QString error;
    if (!BackupFolder::ensure(folder, &error)) {
        qCWarning(lcArchive) << "no daily backup of" << m_libraryPath << "today:" << error;
        return false;
    }
    const QString target = QDir(folder).filePath(kPrefix + BackupFolder::stamp(QDateTime::currentDateTime()) + kSuffix);
    OnlineBackup::Options options;
    // Short steps with pauses: the program's own writes get the file between them.
    options.pagesPerStep = 256;
    options.pauseMs = 2;
    options.stop = &m_stop;
    if (!OnlineBackup::toNewFile(m_libraryPath, target, options, &error))
        return false;
    // Only once the new copy is complete and intact do older ones go, so there is always at least one,
    // and a damaged library never pushes a good copy out.
    QStringList copies = dailyCopies(folder);
    while (copies.size() > m_keptCopies) {
        const QString oldest = QDir(folder).filePath(copies.takeFirst());
        if (!QFile::remove(oldest))
            qCWarning(lcArchive) << "cannot remove the old backup" << oldest;
    }
    return true;
}
