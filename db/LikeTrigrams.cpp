/*
 * Slides a three-character window over the stretches between a LIKE pattern's wildcards and joins
 * the quoted trigrams, each taken once, with AND.
 */
#include "db/LikeTrigrams.h"

#include <QList>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// FTS5's query syntax: a string in double quotes, a double quote inside doubled.
QString ftsString(const char32_t *chars, qsizetype count)
{
    return u'"' + QString::fromUcs4(chars, count).replace(u'"', u"\"\""_s) + u'"';
}

} // namespace

std::optional<QString> likeTrigramQuery(QStringView pattern)
{
    if (!pattern.isValidUtf16())
        return std::nullopt;
    // LIKE reads the pattern up to its first NUL.
    const qsizetype nul = pattern.indexOf(QChar(u'\0'));
    if (nul >= 0)
        pattern = pattern.first(nul);
    // In code points, so that a character made of two UTF-16 units counts as one of the three.
    const QList<uint> chars = pattern.toUcs4();
    const auto *ucs4 = reinterpret_cast<const char32_t *>(chars.constData());
    QStringList trigrams;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= chars.size(); ++i) {
        if (i < chars.size() && chars.at(i) != u'%' && chars.at(i) != u'_')
            continue;
        // The pattern %abcd_ef% gives "abc" AND "bcd": abcd has two windows, ef is too short for
        // one.
        for (qsizetype start = runStart; start + 3 <= i; ++start) {
            const QString trigram = ftsString(ucs4 + start, 3);
            if (!trigrams.contains(trigram))
                trigrams.append(trigram);
        }
        runStart = i + 1;
    }
    if (trigrams.isEmpty())
        return std::nullopt;
    return trigrams.join(u" AND "_s);
}
