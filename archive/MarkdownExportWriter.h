#pragma once

#include "archive/ExportSink.h"

class QIODevice;

// An export for reading and sharing: a heading per category and per snippet, each non-empty
// text in a fenced block. It expects the snippets grouped by category.
class MarkdownExportWriter : public ExportSink
{
public:
    explicit MarkdownExportWriter(QIODevice &device);

    bool begin() override;
    bool category(const QByteArray &name) override;
    bool snippet(const StoredSnippet &snippet) override;
    bool end() override;

    // A fence of backticks longer than any run of backticks in text, and at least three.
    static QString fenceFor(const QString &text);

private:
    bool write(const QString &text);
    bool block(const QString &label, const QString &text);

    QIODevice &m_device;
    bool m_inCategory = false;
    QString m_category;
};
