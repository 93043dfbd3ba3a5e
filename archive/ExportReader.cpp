/*
 * Reads an export line by line and checks it strictly, handing out one category or snippet for
 * each call of next(). The first line must be the format line, which sets the version that decides
 * what later lines may hold. Entries are tallied as they are handed out, and from version 2 on the
 * end record must match the tallies. Since that check comes last, a caller must not make entries
 * permanent before it gets Result::End.
 */
#include "archive/ExportReader.h"

#include "archive/ExportFormat.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <span>

using namespace Qt::Literals::StringLiterals;
namespace F = ExportFormat;

namespace {

bool isWholeNumber(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() >= 0 && value.toDouble() == double(qint64(value.toDouble()));
}

// Half of a surrogate pair: the JSON escape \ud800 makes one, yet it is no character, and no library
// could store it as given.
bool holdsHalfAPair(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high unit followed by a low one is skipped as a pair, as in D83D DE00. D83D alone, or
        // DE00 without a high unit before it, is reported.
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

ExportReader::ExportReader(QIODevice &device)
    : m_device(device)
{
}

// The format line and the end record are not entries, so after either one the method calls itself
// for the line that follows. Each happens at most once in a file, which keeps the recursion
// shallow. *entry is set only when the result is Entry.
ExportReader::Result ExportReader::next(Entry *entry)
{
    QByteArray bytes;
    // Blank lines are skipped once the format line has been read; a blank first line goes on to
    // the JSON parser and is refused there.
    do {
        if (m_device.atEnd()) {
            if (m_version == 0)
                return invalid(u"the file is empty; an export starts with its format line"_s);
            // Version 1 has no end record, so a version 1 file cut off between two lines cannot be
            // told from a whole one.
            if (m_version >= F::kFirstVersionWithEnd && !m_ended)
                return invalid(u"the file ends before its end record: it was cut off, so none of it is taken"_s);
            return Result::End;
        }
        bytes = m_device.readLine();
        ++m_line;
        // The last line may lack its newline. A line without one while the device still has data
        // means that the read failed.
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        else if (!m_device.atEnd())
            return invalid(m_device.errorString());
    } while (bytes.isEmpty() && m_version != 0);

    // Qt's JSON reader takes a raw U+FEFF at the start of a string for a byte-order mark and drops
    // it; written as its escape it stays. Only a string can start after a quote and hold it.
    if (bytes.contains("\"\xEF\xBB\xBF"))
        bytes.replace("\"\xEF\xBB\xBF", "\"\\ufeff");
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return invalid(u"not JSON at byte %1: %2"_s.arg(parseError.offset + 1).arg(parseError.errorString()));
    if (!document.isObject())
        return invalid(u"not a JSON object"_s);
    const QJsonObject object = document.object();
    if (m_version == 0) {
        const Result read = header(object);
        return read == Result::Invalid ? read : next(entry);
    }
    if (m_ended)
        return invalid(u"a line follows the end record"_s);

    const QString kind = object.value(F::kKindKey).toString();
    // In a version 1 file the kind "end" is not known and is refused below like any other.
    if (kind == F::kEndKind && m_version >= F::kFirstVersionWithEnd)
        return endRecord(object) == Result::Invalid ? Result::Invalid : next(entry);
    if (kind != F::kCategoryKind && kind != F::kSnippetKind)
        return invalid(u"the field \"kind\" must be \"category\" or \"snippet\""_s);
    const bool isCategory = kind == F::kCategoryKind;
    // The name is the first snippet key and the one field of a category, hence first(1). The index
    // also picks the slot in snippet.texts, so the keys and the texts must keep the same order.
    const auto keys = isCategory ? std::span(F::kSnippetKeys).first(1) : std::span(F::kSnippetKeys);
    QStringList allowed{F::kKindKey};
    StoredSnippet snippet;
    for (size_t i = 0; i < keys.size(); ++i) {
        QString problem;
        if (!text(object, keys[i], &snippet.texts[i], &problem))
            return invalid(problem);
        allowed << keys[i];
        if (m_version >= 2)
            allowed << keys[i] + F::kBase64Suffix;
    }
    // An unknown field is an error rather than ignored, so that no data in the file is dropped
    // unnoticed. In version 1 this covers the base64 fields as well.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!allowed.contains(it.key()))
            return invalid(u"unknown field \"%1\""_s.arg(it.key()));
    }
    if (isCategory) {
        ++m_categories;
        *entry = Category{snippet.texts[0]};
    } else {
        ++m_snippets;
        *entry = snippet;
    }
    return Result::Entry;
}

// Sets m_version last, after every check has passed, because a value other than 0 tells next()
// that the format line is done. Version 0 is refused for the same reason. Other fields in this
// line are ignored, unlike in the lines after it.
ExportReader::Result ExportReader::header(const QJsonObject &object)
{
    if (object.value(F::kFormatKey).toString() != F::kFormatName)
        return invalid(u"not a Vantrel export (the first line must name the format \"%1\")"_s.arg(F::kFormatName));
    const QJsonValue version = object.value(F::kVersionKey);
    if (!isWholeNumber(version) || version.toInt() < 1)
        return invalid(u"the format version is not a whole number"_s);
    if (version.toInt() > F::kVersion)
        return invalid(
            u"format version %1 is newer than this program reads (%2)"_s.arg(version.toInt()).arg(F::kVersion));
    m_version = version.toInt();
    return Result::Entry;
}

ExportReader::Result ExportReader::endRecord(const QJsonObject &object)
{
    const QStringList keys{F::kKindKey, F::kCategoriesKey, F::kSnippetsKey};
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!keys.contains(it.key()))
            return invalid(u"unknown field \"%1\" in the end record"_s.arg(it.key()));
    }
    const QJsonValue categories = object.value(F::kCategoriesKey);
    const QJsonValue snippets = object.value(F::kSnippetsKey);
    if (!isWholeNumber(categories) || !isWholeNumber(snippets))
        return invalid(u"the end record must count the categories and snippets in whole numbers"_s);
    // Finds lines lost from the middle: a record counting 5 snippets after 4 were read makes the
    // file invalid.
    if (qint64(categories.toDouble()) != m_categories || qint64(snippets.toDouble()) != m_snippets)
        return invalid(u"the end record counts %1 categories and %2 snippets, the file holds %3 and %4"_s
                           .arg(qint64(categories.toDouble()))
                           .arg(qint64(snippets.toDouble()))
                           .arg(m_categories)
                           .arg(m_snippets));
    // From here on next() accepts blank lines or the end of the file, and nothing else.
    m_ended = true;
    return Result::Entry;
}

// Fetches one field as bytes from its plain or its base64 form; exactly one of the two must be
// present. An empty text is valid, a missing field is not. In version 1 the base64 form is not
// looked at, so a field given only that way counts as missing.
bool ExportReader::text(const QJsonObject &object, const QString &key, QByteArray *bytes, QString *problem) const
{
    const QString base64Key = key + F::kBase64Suffix;
    const bool asText = object.contains(key);
    const bool asBase64 = object.contains(base64Key) && m_version >= 2;
    if (asText && asBase64) {
        *problem = u"the fields \"%1\" and \"%2\" exclude each other"_s.arg(key, base64Key);
        return false;
    }
    if (!asText && !asBase64) {
        *problem = u"the field \"%1\" is missing"_s.arg(key);
        return false;
    }
    const QJsonValue value = object.value(asText ? key : base64Key);
    if (!value.isString()) {
        *problem = u"the field \"%1\" is not a text"_s.arg(asText ? key : base64Key);
        return false;
    }
    if (asBase64) {
        const auto decoded =
            QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Encoding the result again must give the same text, so each value has one accepted
        // spelling: QQ without its padding is refused, as the byte encodes to QQ==.
        if (!decoded || value.toString().toLatin1() != decoded.decoded.toBase64()) {
            *problem = u"the field \"%1\" is not base64"_s.arg(base64Key);
            return false;
        }
        *bytes = *decoded;
        return true;
    }
    const QString text = value.toString();
    // Checked before toUtf8(), which would put a replacement in place of the lone half and so
    // change the text silently.
    if (holdsHalfAPair(text)) {
        *problem = u"the field \"%1\" holds half of a surrogate pair (\\ud800 to \\udfff alone), which is no "
                   u"character and cannot be stored as given"_s.arg(key);
        return false;
    }
    *bytes = text.toUtf8();
    return true;
}

// The number of the last line read, counting from 1 with blank lines included; 0 before the first
// read.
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
