#pragma once

#include "archive/ExportSink.h"

#include <QByteArray>

class QIODevice;

// The export file that round-trips: one JSON object per line, a header line first.
class JsonExportWriter : public ExportSink
{
public:
    explicit JsonExportWriter(QIODevice &device);

    bool begin() override;
    bool category(const QString &name) override;
    bool snippet(const Snippet &snippet) override;
    bool end() override;

private:
    bool writeLine(QByteArray line);

    QIODevice &m_device;
};
