#include "db/StoredText.h"

#include <QStringDecoder>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace StoredText {

namespace {

// Decoded apart, each in about a millisecond or two.
constexpr qsizetype kUtf8PartBytes = 512 * 1024;

// Where the part that begins at start ends: never inside a character's sequence of bytes.
qsizetype utf8PartEnd(QByteArrayView bytes, qsizetype start)
{
    qsizetype end = std::min(start + kUtf8PartBytes, bytes.size());
    while (end < bytes.size() && (quint8(bytes[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

} // namespace

std::optional<QString> fromStoredBytes(const QVariant &value, const std::function<void()> &betweenParts)
{
    if (value.typeId() != QMetaType::QByteArray)
        return value.toString();
    const QByteArray bytes = value.toByteArray();
    // A leading byte-order mark is part of the text as SQLite reads it; Qt's decoder drops it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    QString text;
    text.reserve(bytes.size());
    for (qsizetype start = 0; start < bytes.size();) {
        if (start > 0 && betweenParts)
            betweenParts();
        const qsizetype end = utf8PartEnd(bytes, start);
        const QString part = QString::fromUtf8(QByteArrayView(bytes).sliced(start, end - start));
        // Malformed bytes become U+FFFD, which SQLite may read otherwise, and SQLite reads U+FFFE
        // and U+FFFF as U+FFFD; a stored U+FFFD is rare enough to be read the slow way too.
        if (std::any_of(part.cbegin(), part.cend(), [](QChar unit) { return unit.unicode() >= 0xFFFD; }))
            return std::nullopt;
        text += part;
        start = end;
    }
    text.squeeze();
    return text;
}

QString readBack(const QString &text)
{
    if (text.isNull())
        return u""_s;
    QString stored = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate() || unit == QChar::ByteOrderSwapped || unit.unicode() == 0xFFFF)
            stored[i] = QChar::ReplacementCharacter;
    }
    return stored;
}

QString toBind(const QString &text)
{
    QString bound = readBack(text);
    if (bound.startsWith(QChar::ByteOrderMark))
        bound.prepend(QChar::ByteOrderMark);
    return bound;
}

namespace {

QStringDecoder exactDecoder()
{
    return QStringDecoder(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

} // namespace

std::optional<QString> fromBytes(const QByteArray &bytes)
{
    QStringDecoder decoder = exactDecoder();
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text.isNull() ? u""_s : text;
}

QString fromBytesForReading(const QByteArray &bytes)
{
    QStringDecoder decoder = exactDecoder();
    return decoder(bytes);
}

} // namespace StoredText
