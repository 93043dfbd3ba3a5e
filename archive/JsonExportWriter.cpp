#include "archive/JsonExportWriter.h"

#include "archive/ExportFormat.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>

namespace F = ExportFormat;

JsonExportWriter::JsonExportWriter(QIODevice &device)
    : m_device(device)
{
}

bool JsonExportWriter::begin()
{
    return writeLine({{F::kFormatKey, F::kFormatName}, {F::kVersionKey, F::kVersion}});
}

bool JsonExportWriter::category(const QString &name)
{
    return writeLine({{F::kKindKey, F::kCategoryKind}, {F::kNameKey, name}});
}

bool JsonExportWriter::snippet(const SnippetRecord &snippet)
{
    return writeLine({{F::kKindKey, F::kSnippetKind},
                      {F::kNameKey, snippet.name},
                      {F::kCategoryKey, snippet.category},
                      {F::kCodeKey, snippet.code},
                      {F::kDllKey, snippet.dllDeclarations},
                      {F::kTypesKey, snippet.dataTypes},
                      {F::kConstantsKey, snippet.constants},
                      {F::kNotesKey, snippet.notes}});
}

bool JsonExportWriter::end()
{
    return true;
}

bool JsonExportWriter::writeLine(const QJsonObject &object)
{
    // Compact JSON escapes every line break inside a text, so one object is always one line.
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line += '\n';
    return m_device.write(line) == line.size();
}
