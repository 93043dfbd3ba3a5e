#pragma once

#include <QString>
#include <QStringList>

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

    static Report run(const QString &path);
    // What integrity_check finds wrong with the file (at most 20 lines), or why it could not run;
    // empty when the file is intact.
    static QStringList integrityProblems(const QString &path);
};
