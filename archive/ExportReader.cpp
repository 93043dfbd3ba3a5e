#include "archive/ExportReader.h"

#include "archive/ExportFormat.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

using namespace Qt::Literals::StringLiterals;
namespace F = ExportFormat;

namespace {

const QStringList kSnippetKeys{F::kKindKey, F::kNameKey,  F::kCategoryKey,  F::kCodeKey,
                               F::kDllKey,  F::kTypesKey, F::kConstantsKey, F::kNotesKey};
const QStringList kCategoryKeys{F::kKindKey, F::kNameKey};

// Every key the kind needs, each a text, and no other.
QString wrongKeys(const QJsonObject &object, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (!object.contains(key))
            return u"the field \"%1\" is missing"_s.arg(key);
        if (!object.value(key).isString())
            return u"the field \"%1\" is not a text"_s.arg(key);
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!keys.contains(it.key()))
            return u"unknown field \"%1\""_s.arg(it.key());
    }
    return {};
}

} // namespace

ExportReader::ExportReader(QIODevice &device)
    : m_device(device)
{
}

ExportReader::Result ExportReader::next(Entry *entry)
{
    QByteArray bytes;
    do {
        if (m_device.atEnd()) {
            if (!m_headerRead)
                return invalid(u"the file is empty; an export starts with its format line"_s);
            return Result::End;
        }
        bytes = m_device.readLine();
        ++m_line;
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        else if (!m_device.atEnd())
            return invalid(m_device.errorString());
    } while (bytes.isEmpty() && m_headerRead);

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return invalid(u"not JSON at byte %1: %2"_s.arg(parseError.offset + 1).arg(parseError.errorString()));
    if (!document.isObject())
        return invalid(u"not a JSON object"_s);
    const QJsonObject object = document.object();

    if (!m_headerRead) {
        if (object.value(F::kFormatKey).toString() != F::kFormatName)
            return invalid(u"not a Vantrel export (the first line must name the format \"%1\")"_s.arg(F::kFormatName));
        const QJsonValue version = object.value(F::kVersionKey);
        if (!version.isDouble() || version.toDouble() != double(version.toInt()) || version.toInt() < 1)
            return invalid(u"the format version is not a whole number"_s);
        if (version.toInt() > F::kVersion)
            return invalid(
                u"format version %1 is newer than this program reads (%2)"_s.arg(version.toInt()).arg(F::kVersion));
        m_headerRead = true;
        return next(entry);
    }

    const QString kind = object.value(F::kKindKey).toString();
    const QStringList &keys = kind == F::kCategoryKind ? kCategoryKeys : kSnippetKeys;
    if (kind != F::kCategoryKind && kind != F::kSnippetKind)
        return invalid(u"the field \"kind\" must be \"category\" or \"snippet\""_s);
    if (const QString problem = wrongKeys(object, keys); !problem.isEmpty())
        return invalid(problem);
    const auto text = [&object](const QString &key) { return object.value(key).toString(); };
    if (kind == F::kCategoryKind)
        *entry = CategoryEntry{text(F::kNameKey)};
    else
        *entry = Snippet{.name = text(F::kNameKey),
                         .category = text(F::kCategoryKey),
                         .code = text(F::kCodeKey),
                         .dllDeclarations = text(F::kDllKey),
                         .dataTypes = text(F::kTypesKey),
                         .constants = text(F::kConstantsKey),
                         .notes = text(F::kNotesKey)};
    return Result::Entry;
}

qint64 ExportReader::line() const
{
    return m_line;
}

QString ExportReader::error() const
{
    return m_error;
}

ExportReader::Result ExportReader::invalid(const QString &reason)
{
    m_error = u"line %1: %2"_s.arg(m_line).arg(reason);
    return Result::Invalid;
}
