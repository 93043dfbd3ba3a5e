#pragma once

#include "archive/ExportSink.h"

class QIODevice;
class QJsonObject;

// The export file that round-trips: one JSON object per line, a header line first.
class JsonExportWriter : public ExportSink
{
public:
    explicit JsonExportWriter(QIODevice &device);

    bool begin() override;
    bool category(const QString &name) override;
    bool snippet(const SnippetRecord &snippet) override;
    bool end() override;

private:
    bool writeLine(const QJsonObject &object);

    QIODevice &m_device;
};
