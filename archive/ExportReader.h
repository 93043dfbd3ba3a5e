#pragma once

#include "archive/ExportSink.h"

#include <QByteArray>
#include <QString>

#include <variant>

class QIODevice;
class QJsonObject;

// Reads an export file one line at a time, each text as the bytes to store. A line that is not what
// the format allows stops the reading with its line number and the reason; so does a file of version 2
// or later that ends before its end record, or whose counts differ from that record's: it was cut.
class ExportReader
{
public:
    struct Category {
        QByteArray name;
    };
    using Entry = std::variant<Category, StoredSnippet>;
    enum class Result { Entry, End, Invalid };

    explicit ExportReader(QIODevice &device);

    Result next(Entry *entry);
    // The line read last, counted from 1.
    qint64 line() const;
    // Why the file was refused: "line N: reason".
    QString error() const;

private:
    Result invalid(const QString &reason);
    Result header(const QJsonObject &object);
    Result endRecord(const QJsonObject &object);
    // The bytes of the text field key, or of its base64 form; false with the reason in *problem.
    bool text(const QJsonObject &object, const QString &key, QByteArray *bytes, QString *problem) const;

    QIODevice &m_device;
    qint64 m_line = 0;
    int m_version = 0;
    bool m_ended = false;
    qint64 m_categories = 0;
    qint64 m_snippets = 0;
    QString m_error;
};
