#pragma once

#include "archive/ExportSink.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// Reads a library's rows into an export, one row at a time.
class LibraryExport
{
public:
    explicit LibraryExport(QSqlDatabase db);

    // Called after every snippet with the number written so far.
    void setProgress(std::function<void(qint64)> progress);

    // Every category and snippet, or only those of one category (matched byte for byte).
    // Grouped: snippets by category and name, as a reader wants them; otherwise in the order they
    // were stored. False with a reason in *error.
    bool write(ExportSink &sink, const std::optional<QString> &category, bool grouped, QString *error);
    // The one snippet :id, for the copy taken before it is deleted; false when it is gone.
    bool writeSnippet(ExportSink &sink, qint64 id, QString *error);
    // The category :id with the snippets filed under name, for the copy taken before they go.
    bool writeCategory(ExportSink &sink, qint64 id, const QString &name, QString *error);

    // The stored texts of the snippet :id; nullopt when there is none (*error then empty) or the read failed.
    std::optional<StoredSnippet> snippet(qint64 id, QString *error);

private:
    bool writeSnippets(ExportSink &sink, const QString &statement, const std::optional<QString> &category,
                       QString *error);

    QSqlDatabase m_db;
    std::function<void(qint64)> m_progress;
};
