#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QFile;

// An Access (Jet) library read into an export file, safely: the file's header and size are checked
// here, then vantrel-access-reader reads it in a process of its own, with a time and a memory limit
// and an empty environment, since libmdb may loop for ever, crash or run out of memory on a damaged
// file. The export file counts only when the reader ended cleanly.
class AccessReading
{
public:
    struct Options {
        std::optional<int> jet3CodePage;
        bool acceptShort = false;
        int timeLimitSeconds = 60;
    };

    // readerProgram: the path of vantrel-access-reader.
    AccessReading(QString readerProgram, Options options);

    // Writes every category and snippet of accessFile into out (an empty file, open for writing) in
    // the export format. False with the cause in *problem; out then holds nothing to import.
    bool read(const QString &accessFile, QFile &out, QString *problem);
    // What the reader noted without refusing the file (a table read short, with acceptShort).
    QStringList notes() const;

    // The memory the reader may take for a file of this size.
    static qint64 memoryLimitBytes(qint64 fileBytes);

private:
    bool checkFile(const QString &accessFile, QString *problem) const;

    QString m_readerProgram;
    Options m_options;
    QStringList m_notes;
};
