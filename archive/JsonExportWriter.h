#pragma once

#include "archive/ExportSink.h"

#include <QByteArray>

class QIODevice;

// The export file that round-trips: one JSON object per line, a header line first, a line with the
// counts last.
class JsonExportWriter : public ExportSink
{
public:
    explicit JsonExportWriter(QIODevice &device);

    bool begin() override;
    bool category(const QByteArray &name) override;
    bool snippet(const StoredSnippet &snippet) override;
    bool end() override;

private:
    bool writeLine(QByteArray line);

    QIODevice &m_device;
    qint64 m_categories = 0;
    qint64 m_snippets = 0;
};
