#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <span>

class QIODevice;
class QSqlQuery;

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
    // five texts to one stored (or added earlier from the same file), are skipped, byte for byte.
    // Every row added is read back and must hold exactly the bytes of the file, as the program's own
    // saves check theirs. Dry run: the counts are those of a real import, and nothing is written to
    // the library. False with a reason in *error ("line N: ..."), and then nothing was changed.
    bool run(QIODevice &file, bool dryRun, Counts *counts, QString *error);

private:
    struct Queries;

    bool refusesText(QString *error);
    bool prepare(Queries &statements, bool dryRun, QString *error);
    // Looks the row up and adds it when it is not stored; *added tells which.
    bool add(Queries &statements, bool isCategory, std::span<const QByteArray> values, bool dryRun, bool *added,
             QString *error);
    bool storedExactly(QSqlQuery &add, QSqlQuery &read, std::span<const QByteArray> values, QString *error);

    QSqlDatabase m_db;
    std::function<void(qint64)> m_progress;
};
