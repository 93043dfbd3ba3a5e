/*
 * Converts stored bytes into a QString without loss, or refuses them with a reason. Unicode text
 * is handled by a free function that keeps no state, code page text by an object that owns one
 * iconv converter from construction to destruction. isValid() must be true before that object
 * decodes.
 */
#include "tools/access/AccessText.h"

#include <QList>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace {

bool refuse(QString *problem, const QString &reason)
{
    *problem = reason;
    return false;
}

// Unpaired surrogates would become U+FFFD on the way to UTF-8: the text would not be the one stored.
bool checkSurrogates(const QString &text, QString *problem)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // A complete pair such as D83D DE00 is stepped over as a whole, so a low surrogate that
        // reaches the next check has no partner before it.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (unit.isSurrogate())
            return refuse(problem, u"the UTF-16 unit %1 at character %2 is half of a surrogate pair without its "
                                   u"other half"_s.arg(uint(unit.unicode()), 4, 16, QChar(u'0'))
                                       .arg(i + 1));
    }
    return true;
}

char16_t unitAt(QByteArrayView bytes, qsizetype at)
{
    return char16_t(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

} // namespace

bool AccessText::fromUnicode(QByteArrayView bytes, QString *text, QString *problem)
{
    text->clear();
    const bool compressed = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xff &&
                            static_cast<unsigned char>(bytes[1]) == 0xfe;
    if (!compressed) {
        if (bytes.size() % 2 != 0)
            return refuse(problem, u"%1 bytes of UTF-16, an odd number"_s.arg(bytes.size()));
        text->reserve(bytes.size() / 2);
        for (qsizetype at = 0; at < bytes.size(); at += 2)
            text->append(QChar(unitAt(bytes, at)));
        return checkSurrogates(*text, problem);
    }
    text->reserve(bytes.size() - 2);
    // Text starts in one-byte mode. After the marker, 41 00 16 04 00 42 reads as A, a switch,
    // U+0416, a switch back, and B; the 00 bytes add no character.
    bool oneByte = true;
    qsizetype at = 2;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 0) {
            oneByte = !oneByte;
            ++at;
        } else if (oneByte) {
            text->append(QChar(char16_t(byte)));
            ++at;
        } else if (at + 1 < bytes.size()) {
            text->append(QChar(unitAt(bytes, at)));
            at += 2;
        } else {
            return refuse(problem, u"the compressed text ends in the middle of a UTF-16 unit"_s);
        }
    }
    return checkSurrogates(*text, problem);
}

CodePageText::CodePageText(int codePage)
    : m_codePage(codePage)
{
    // glibc knows the Windows code pages as CPnnnn, the DOS ones as IBMnnn.
    for (const QByteArray &name : {"CP" + QByteArray::number(codePage), "IBM" + QByteArray::number(codePage)}) {
        m_converter = iconv_open("UTF-16LE", name.constData());
        if (m_converter != reinterpret_cast<iconv_t>(-1)) {
            m_charset = name;
            return;
        }
    }
}

CodePageText::~CodePageText()
{
    if (isValid())
        iconv_close(m_converter);
}

bool CodePageText::isValid() const
{
    return m_converter != reinterpret_cast<iconv_t>(-1);
}

int CodePageText::codePage() const
{
    return m_codePage;
}

QByteArray CodePageText::charsetName() const
{
    return m_charset;
}

bool CodePageText::decode(QByteArrayView bytes, QString *text, QString *problem)
{
    text->clear();
    if (bytes.isEmpty())
        return true;
    // Puts the converter back into its initial state, so that an earlier text, even one that
    // failed midway, has no effect on this one.
    iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    // At most one UTF-16 unit pair per byte.
    QByteArray out(bytes.size() * 4, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *outAt = out.data();
    size_t outLeft = size_t(out.size());
    if (iconv(m_converter, &in, &inLeft, &outAt, &outLeft) == size_t(-1)) {
        // iconv() lowers inLeft as it converts, so this is the index of the first byte it could
        // not take: with 3 of 10 bytes left it is 7, reported as byte 8.
        const qsizetype offset = bytes.size() - qsizetype(inLeft);
        const QByteArray rest = bytes.sliced(offset).first(qMin<qsizetype>(2, qsizetype(inLeft))).toByteArray();
        return refuse(problem,
                      errno == EINVAL
                          ? u"the text ends in the middle of a character of code page %1 (byte %2)"_s.arg(m_codePage)
                                .arg(offset + 1)
                          : u"byte %1 (%2) is no character of code page %3"_s.arg(offset + 1)
                                .arg(QString::fromLatin1(rest.toHex(' ').toUpper()))
                                .arg(m_codePage));
    }
    // Five ASCII bytes get a buffer of 20 bytes and fill 10 of them, which makes 5 UTF-16 units.
    const qsizetype written = out.size() - qsizetype(outLeft);
    *text = QString(reinterpret_cast<const QChar *>(out.constData()), written / 2);
    return true;
}
