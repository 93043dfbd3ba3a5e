#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class ExportSink;

// Before the program deletes anything, the rows about to go are written to an export file in the
// backups/ folder beside the library and flushed to the disk; `vantrel-db import` brings them
// back. When the copy cannot be made, the delete must not run.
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

private:
    bool save(const QString &what, const std::function<bool(ExportSink &, QString *)> &write);

    QSqlDatabase m_db;
    QString m_lastFile;
};
