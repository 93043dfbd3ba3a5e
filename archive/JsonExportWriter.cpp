#include "archive/JsonExportWriter.h"

#include "archive/ExportFormat.h"
#include "db/StoredText.h"

#include <QIODevice>

namespace F = ExportFormat;

namespace {

// A JSON string of UTF-8 bytes, escaped so that it never holds a raw line break. Written straight
// from the bytes: a line of a 10 MB text costs one pass. U+FEFF is escaped too, since a JSON reader
// may take it for a byte-order mark and drop it.
void appendString(QByteArray &line, const QByteArray &bytes)
{
    static const char hex[] = "0123456789abcdef";
    line.reserve(line.size() + bytes.size() + 2);
    line += '"';
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        const bool byteOrderMark =
            c == 0xEF && i + 2 < bytes.size() && bytes.at(i + 1) == '\xBB' && bytes.at(i + 2) == '\xBF';
        if (c >= 0x20 && c != '"' && c != '\\' && !byteOrderMark)
            continue;
        line.append(bytes.constData() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"': line += "\\\""; break;
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        case 0xEF:
            line += "\\ufeff";
            plainFrom = i + 3;
            i += 2;
            break;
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

void appendKey(QByteArray &line, const QString &key)
{
    line += line.size() == 1 ? "" : ",";
    appendString(line, key.toUtf8());
    line += ':';
}

// A stored text as a JSON string when it is UTF-8, else its bytes in base64 under the key's other name.
void appendText(QByteArray &line, const QString &key, const QByteArray &stored)
{
    if (StoredText::fromBytes(stored)) {
        appendKey(line, key);
        appendString(line, stored);
    } else {
        appendKey(line, key + F::kBase64Suffix);
        line += '"' + stored.toBase64() + '"';
    }
}

void appendNumber(QByteArray &line, const QString &key, qint64 number)
{
    appendKey(line, key);
    line += QByteArray::number(number);
}

} // namespace

JsonExportWriter::JsonExportWriter(QIODevice &device)
    : m_device(device)
{
}

bool JsonExportWriter::begin()
{
    QByteArray line = "{";
    appendKey(line, F::kFormatKey);
    appendString(line, F::kFormatName.toUtf8());
    appendNumber(line, F::kVersionKey, F::kVersion);
    return writeLine(line + '}');
}

bool JsonExportWriter::category(const QByteArray &name)
{
    QByteArray line = "{";
    appendKey(line, F::kKindKey);
    appendString(line, F::kCategoryKind.toUtf8());
    appendText(line, F::kNameKey, name);
    ++m_categories;
    return writeLine(line + '}');
}

bool JsonExportWriter::snippet(const StoredSnippet &snippet)
{
    QByteArray line = "{";
    appendKey(line, F::kKindKey);
    appendString(line, F::kSnippetKind.toUtf8());
    for (size_t i = 0; i < snippet.texts.size(); ++i)
        appendText(line, F::kSnippetKeys[i], snippet.texts[i]);
    ++m_snippets;
    return writeLine(line + '}');
}

bool JsonExportWriter::end()
{
    QByteArray line = "{";
    appendKey(line, F::kKindKey);
    appendString(line, F::kEndKind.toUtf8());
    appendNumber(line, F::kCategoriesKey, m_categories);
    appendNumber(line, F::kSnippetsKey, m_snippets);
    return writeLine(line + '}');
}

bool JsonExportWriter::writeLine(QByteArray line)
{
    line += '\n';
    return m_device.write(line) == line.size();
}
