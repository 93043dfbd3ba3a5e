#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class QIODevice;

// Adds the categories and snippets of an export file to a library, all in one transaction.
class LibraryImport
{
public:
    struct Counts {
        qint64 categoriesAdded = 0;
        qint64 categoriesSkipped = 0;
        qint64 snippetsAdded = 0;
        qint64 snippetsSkipped = 0;
    };

    explicit LibraryImport(QSqlDatabase db);

    // Called after every snippet read, with the number read so far.
    void setProgress(std::function<void(qint64)> progress);

    // A category already there by its exact name, and a snippet equal in name, category and all
    // five texts to one stored (or added earlier from the same file), are skipped. Dry run: the
    // counts are those of a real import, and the transaction is rolled back. False with a reason
    // in *error, and then nothing was changed.
    bool run(QIODevice &file, bool dryRun, Counts *counts, QString *error);

private:
    bool refusesText(QString *error);

    QSqlDatabase m_db;
    std::function<void(qint64)> m_progress;
};
