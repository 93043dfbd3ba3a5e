#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class ExportSink;

// Before the program deletes anything, the rows about to go are written to an export file in the
// backups/ folder beside the library and flushed to the disk; `vantrel-db import` brings them
// back. When the copy cannot be made, the delete must not run. Each save then prunes the folder's
// deletion backups (prune()).
class DeletionBackup
{
public:
    explicit DeletionBackup(QSqlDatabase db);

    // True when the snippet :id is saved, or there is no such snippet to lose.
    bool saveSnippet(qint64 id);
    // True when the category :id and every snippet filed under name are saved.
    bool saveCategory(qint64 id, const QString &name);

    // The file the last save wrote; empty when none was written.
    QString lastFile() const;

    static constexpr int kKeptDays = 30;
    static constexpr qint64 kKeptBytes = 256LL * 1024 * 1024;
    // Keeps, newest first, every deletion backup of the last keptDays days while they take no more
    // than keptBytes in all, and the newest one whatever its age and size; removes the rest. Only
    // files with the names a save makes are counted or removed.
    static void prune(const QString &folder, const QDateTime &now, int keptDays = kKeptDays,
                      qint64 keptBytes = kKeptBytes);

private:
    bool save(const QString &what, const std::function<bool(ExportSink &, QString *)> &write);

    QSqlDatabase m_db;
    QString m_lastFile;
};
