#include "db/StoredText.h"

#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace StoredText {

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
