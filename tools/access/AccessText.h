#pragma once

#include <QByteArrayView>
#include <QString>

#include <iconv.h>

// The stored bytes of an Access text or memo made into the exact text, never guessed: what cannot be
// read as the engine wrote it is refused with the reason, so that no character is ever replaced.
namespace AccessText {

// Jet 4 and ACE: UTF-16LE, or, after the marker FF FE, Jet's compression (runs of one byte per
// character below U+0100 and runs of UTF-16 units, each switch marked by a 00 byte). U+0000 and
// characters outside the Basic Multilingual Plane are kept. False, with the reason in *problem, for an
// odd number of bytes or a surrogate without its partner.
bool fromUnicode(QByteArrayView bytes, QString *text, QString *problem);

} // namespace AccessText

// Jet 3: the bytes of one code page. A byte (or a pair) the code page does not define is refused.
class CodePageText
{
public:
    explicit CodePageText(int codePage);
    ~CodePageText();
    CodePageText(const CodePageText &) = delete;
    CodePageText &operator=(const CodePageText &) = delete;

    // False when this system cannot convert from the code page.
    bool isValid() const;
    int codePage() const;
    // The name under which libmdb and iconv know the code page.
    QByteArray charsetName() const;

    bool decode(QByteArrayView bytes, QString *text, QString *problem);

private:
    int m_codePage;
    QByteArray m_charset;
    iconv_t m_converter = reinterpret_cast<iconv_t>(-1);
};
