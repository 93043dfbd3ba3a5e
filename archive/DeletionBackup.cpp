/*
 * Writes the rows of a coming delete to an export file and reports whether the delete may go
 * ahead. saveSnippet() and saveCategory() supply a label and a function that writes the rows;
 * save() makes the file, runs that function, flushes the result to the disk and then prunes older
 * backups. A false result means the rows are not saved, and the caller must not delete them.
 */
#include "archive/DeletionBackup.h"

#include "archive/ArchiveLog.h"
#include "archive/BackupFolder.h"
#include "archive/DurableFile.h"
#include "archive/ExportFormat.h"
#include "archive/JsonExportWriter.h"
#include "archive/LibraryExport.h"
#include "db/StoredText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

DeletionBackup::DeletionBackup(QSqlDatabase db)
    : m_db(std::move(db))
{
}

bool DeletionBackup::saveSnippet(qint64 id)
{
    QString error;
    const std::optional<StoredSnippet> snippet = LibraryExport(m_db).snippet(id, &error);
    if (!snippet) {
        // A snippet already gone needs no copy; a read that failed leaves its rows unsaved.
        if (!error.isEmpty())
            qCWarning(lcArchive) << "cannot read snippet" << id << "to back it up:" << error;
        return error.isEmpty();
    }
    return save(u"snippet %1 %2"_s.arg(id).arg(StoredText::fromBytesForReading(snippet->name())),
                [&](ExportSink &sink, QString *problem) {
                    // Stops at the first step that fails, so an end record is not written after a
                    // failed snippet.
                    const bool ok = sink.begin() && sink.snippet(*snippet) && sink.end();
                    if (!ok)
                        *problem = u"the backup file could not be written (is the disk full?)"_s;
                    return ok;
                });
}

bool DeletionBackup::saveCategory(qint64 id, const QString &name)
{
    return save(u"category %1 %2"_s.arg(id).arg(name), [&](ExportSink &sink, QString *problem) {
        return LibraryExport(m_db).writeCategory(sink, id, name, problem);
    });
}

QString DeletionBackup::lastFile() const
{
    return m_lastFile;
}

bool DeletionBackup::save(const QString &what, const std::function<bool(ExportSink &, QString *)> &write)
{
    // Cleared first, so that a save that fails below does not leave the name of an earlier file.
    m_lastFile.clear();
    const QString folder = BackupFolder::forLibrary(m_db);
    QString error;
    bool saved = !folder.isEmpty() && BackupFolder::ensure(folder, &error);
    if (folder.isEmpty())
        error = u"the library is no local file"_s;
    // Snippet 7 named Sort gives a name like "deleted-20261221-040512-123 snippet 7
    // Sort.vantrel.jsonl". prune() recognises its files by this shape, so the two must change
    // together.
    const QString path = QDir(folder).filePath(u"deleted-"_s + BackupFolder::stamp(QDateTime::currentDateTime()) +
                                               u' ' + BackupFolder::fileNamePart(what) + ExportFormat::kJsonSuffix);
    if (saved) {
        QFile file(path);
        // Made exclusively: a second delete within the same millisecond must not overwrite the first.
        saved = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!saved)
            error = u"cannot make %1: %2"_s.arg(path, file.errorString());
        if (saved) {
            JsonExportWriter writer(file);
            saved = write(writer, &error) && file.flush();
            // Looks for a write error the calls above did not return.
            if (saved && file.error() != QFileDevice::NoError) {
                error = file.errorString();
                saved = false;
            }
            file.close();
            // The contents go to the disk before the folder entry that names them. If either step
            // fails, the file is removed, so no doubtful copy stays behind.
            saved = saved && DurableFile::sync(path, &error) && DurableFile::syncFolder(folder, &error);
            if (!saved)
                QFile::remove(path);
        }
    }
    if (!saved) {
        qCWarning(lcArchive) << "no backup of" << what << "before its deletion, so it is not deleted:" << error;
        return false;
    }
    m_lastFile = path;
    // Runs once the new file is durable, so older backups go only after this one is there to stay.
    prune(folder, QDateTime::currentDateTime());
    return true;
}

void DeletionBackup::prune(const QString &folder, const QDateTime &now, int keptDays, qint64 keptBytes)
{
    // Only the names save() makes; the stamp in the name is when the delete happened.
    static const QRegularExpression ownName(u"^deleted-(\\d{8}-\\d{6}-\\d{3}) .*"_s +
                                            QRegularExpression::escape(ExportFormat::kJsonSuffix) + u'$');
    QDir dir(folder);
    QStringList names = dir.entryList({u"deleted-*"_s + ExportFormat::kJsonSuffix}, QDir::Files, QDir::Name);
    names.removeIf([](const QString &name) { return !ownName.match(name).hasMatch(); });
    // Names sort oldest first by their stamps; reversed, the loop meets the newest first.
    std::reverse(names.begin(), names.end());
    const QDateTime oldestKept = now.addDays(-keptDays);
    qint64 keptSoFar = 0;
    bool keeping = true;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString path = dir.filePath(names.at(i));
        // Eight digits need not be a date: month 13 passes the pattern but gives an invalid time,
        // which counts as too old.
        const QDateTime taken = BackupFolder::timeOf(ownName.match(names.at(i)).captured(1));
        // The sum includes the file at hand. With a budget of 256 MiB and sizes of 100, 100, 100
        // and 10 MiB, newest first, the third brings it to 300 and goes; the fourth goes too,
        // small as it is, because keeping stays false.
        keptSoFar += QFileInfo(path).size();
        // The newest is always kept; from the first one too old or past the budget, all older go too.
        keeping = i == 0 || (keeping && taken.isValid() && taken >= oldestKept && keptSoFar <= keptBytes);
        if (!keeping && QFile::remove(path))
            qCInfo(lcArchive) << "removed the old deletion backup" << path;
    }
}
