#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a library file holds that the program would refuse, or that would make a save refuse or
// alter text. The file is opened read only and never changed.
class LibraryCheck
{
public:
    struct Report {
        // Reasons the program would refuse the file: it cannot be opened, is damaged, lacks a table
        // or a column.
        QStringList refusals;
        // Reasons a save could be refused or store other text than typed: columns of non-text
        // affinity, IDs that are no integers or beyond 32 bits, triggers.
        QStringList warnings;
        // What is worth knowing and harmless: the journal mode, the numbers of rows.
        QStringList notes;
    };

    // Called during integrity_check, the long part, with the bytes read so far and the file's size
    // while every page is read once; -1 for the size while the rows are checked against the indexes.
    using Progress = std::function<void(qint64 bytesRead, qint64 bytes)>;

    static Report run(const QString &path, const Progress &progress = {});
    // What integrity_check finds wrong with the file (at most 20 lines), or why it could not run;
    // empty when the file is intact.
    static QStringList integrityProblems(const QString &path);
};
