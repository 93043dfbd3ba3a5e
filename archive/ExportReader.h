#pragma once

#include "db/Snippet.h"

#include <QString>

#include <variant>

class QIODevice;

// Reads an export file one line at a time. A line that is not what the format allows stops the
// reading with its line number and the reason.
class ExportReader
{
public:
    // A category line: the file gives a category its name alone, no ID.
    struct CategoryEntry {
        QString name;
    };
    using Entry = std::variant<CategoryEntry, Snippet>;
    enum class Result { Entry, End, Invalid };

    explicit ExportReader(QIODevice &device);

    Result next(Entry *entry);
    // The line read last, counted from 1.
    qint64 line() const;
    // Why the file was refused: "line N: reason".
    QString error() const;

private:
    Result invalid(const QString &reason);

    QIODevice &m_device;
    qint64 m_line = 0;
    bool m_headerRead = false;
    QString m_error;
};
