#include "archive/JsonExportWriter.h"

#include "archive/ExportFormat.h"

#include <QIODevice>

namespace F = ExportFormat;

namespace {

// A JSON string of text, escaped so that it never holds a raw line break. Written straight from
// the UTF-8 bytes: a line of a 10 MB text costs one conversion and one pass.
void appendString(QByteArray &line, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray bytes = text.toUtf8();
    line.reserve(line.size() + bytes.size() + 2);
    line += '"';
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        line.append(bytes.constData() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"': line += "\\\""; break;
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default:
            line += "\\u00";
            line += hex[c >> 4];
            line += hex[c & 0xf];
            break;
        }
    }
    line.append(bytes.constData() + plainFrom, bytes.size() - plainFrom);
    line += '"';
}

void appendField(QByteArray &line, const QString &key, QStringView value)
{
    line += line.size() == 1 ? "" : ",";
    appendString(line, key);
    line += ':';
    appendString(line, value);
}

} // namespace

JsonExportWriter::JsonExportWriter(QIODevice &device)
    : m_device(device)
{
}

bool JsonExportWriter::begin()
{
    QByteArray line = "{";
    appendField(line, F::kFormatKey, F::kFormatName);
    line += ',';
    appendString(line, F::kVersionKey);
    line += ':' + QByteArray::number(F::kVersion) + '}';
    return writeLine(line);
}

bool JsonExportWriter::category(const QString &name)
{
    QByteArray line = "{";
    appendField(line, F::kKindKey, F::kCategoryKind);
    appendField(line, F::kNameKey, name);
    return writeLine(line + '}');
}

bool JsonExportWriter::snippet(const Snippet &snippet)
{
    QByteArray line = "{";
    appendField(line, F::kKindKey, F::kSnippetKind);
    appendField(line, F::kNameKey, snippet.name);
    appendField(line, F::kCategoryKey, snippet.category);
    appendField(line, F::kCodeKey, snippet.code);
    appendField(line, F::kDllKey, snippet.dllDeclarations);
    appendField(line, F::kTypesKey, snippet.dataTypes);
    appendField(line, F::kConstantsKey, snippet.constants);
    appendField(line, F::kNotesKey, snippet.notes);
    return writeLine(line + '}');
}

bool JsonExportWriter::end()
{
    return true;
}

bool JsonExportWriter::writeLine(QByteArray line)
{
    line += '\n';
    return m_device.write(line) == line.size();
}
