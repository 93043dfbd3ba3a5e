#include "db/QuickSearchWords.h"

#include <QChar>
#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isAsciiLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Every character that folds into another one, listed under the one it folds into.
const QHash<char32_t, QList<char32_t>> &otherFormsByFolded()
{
    static const QHash<char32_t, QList<char32_t>> forms = [] {
        QHash<char32_t, QList<char32_t>> byFolded;
        for (char32_t c = 0x80; c < 0x110000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            const char32_t f = QuickSearchWords::fold(c);
            if (f != c)
                byFolded[f].append(c);
        }
        return byFolded;
    }();
    return forms;
}

QByteArray utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8();
}

qsizetype utf8Length(QStringView text)
{
    return text.toUtf8().size();
}

} // namespace

char32_t QuickSearchWords::fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    const char32_t folded = QChar::toCaseFolded(c);
    // A fold never leaves its plane in the tables Qt ships; were one to, the text would change
    // length, so such a character is kept as it is.
    return (folded < 0x10000) == (c < 0x10000) ? folded : c;
}

QString QuickSearchWords::folded(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t c = fold(QChar::surrogateToUcs4(unit, text[i + 1]));
            out[i] = QChar(QChar::highSurrogate(c));
            out[++i] = QChar(QChar::lowSurrogate(c));
        } else {
            out[i] = unit.isSurrogate() ? unit : QChar(char16_t(fold(unit.unicode())));
        }
    }
    return result;
}

QuickSearchWords::QuickSearchWords(QStringView typed)
{
    const auto &forms = otherFormsByFolded();
    qsizetype i = 0;
    while (i < typed.size()) {
        while (i < typed.size() && typed[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < typed.size() && !typed[i].isSpace())
            ++i;
        if (i == start)
            break;
        Word word;
        word.folded = folded(typed.mid(start, i - start));
        word.utf8 = word.folded.toUtf8();
        for (const char32_t c : word.folded.toUcs4()) {
            if (c == QChar::ReplacementCharacter)
                word.hasReplacement = true;
            for (const char32_t other : forms.value(c)) {
                const QByteArray encoded = utf8Of(other);
                if (!word.otherForms.contains(encoded))
                    word.otherForms.append(encoded);
            }
        }
        m_words.append(word);
    }
}

bool QuickSearchWords::isEmpty() const
{
    return m_words.isEmpty();
}

qsizetype QuickSearchWords::count() const
{
    return m_words.size();
}

const QString &QuickSearchWords::word(qsizetype index) const
{
    return m_words.at(index).folded;
}

qsizetype QuickSearchWords::findBytes(QByteArrayView text, const Word &word, qsizetype from)
{
    const QByteArray &needle = word.utf8;
    if (text.size() - from < needle.size())
        return -1;
    const char first = needle.front();
    const char firstUpper = (first >= 'a' && first <= 'z') ? char(first - 'a' + 'A') : first;
    const qsizetype rest = needle.size() - 1;
    const char *p = text.data() + from;
    const char *last = text.data() + text.size() - needle.size();
    while (p <= last) {
        const auto span = size_t(last - p + 1);
        const char *lower = static_cast<const char *>(std::memchr(p, first, span));
        const char *upper =
            firstUpper == first
                ? nullptr
                : static_cast<const char *>(std::memchr(p, firstUpper, lower ? size_t(lower - p) : span));
        const char *at = upper ? upper : lower;
        if (!at)
            return -1;
        qsizetype i = 0;
        while (i < rest && asciiLower(at[1 + i]) == needle.at(1 + i))
            ++i;
        if (i == rest)
            return at - text.data();
        p = at + 1;
    }
    return -1;
}

// A byte comparison finds exactly the places of the folded word unless the text holds a character
// that folds into one of the word's characters other than an ASCII letter's other case, or the
// word holds U+FFFD, which stands for every malformed byte.
bool QuickSearchWords::needsCharacters(QByteArrayView utf8, const Word &word) const
{
    if (word.hasReplacement)
        return true;
    return std::any_of(word.otherForms.cbegin(), word.otherForms.cend(),
                       [utf8](const QByteArray &form) { return utf8.contains(form); });
}

std::optional<QuickSearchWords::Place> QuickSearchWords::placeIn(QStringView foldedText, qsizetype *wordIndex) const
{
    std::optional<Place> first;
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        const qsizetype at = foldedText.indexOf(m_words.at(w).folded);
        if (at >= 0 && (!first || at < first->start)) {
            first = Place{at, m_words.at(w).folded.size()};
            *wordIndex = w;
        }
    }
    return first;
}

std::optional<QuickSearchWords::Place> QuickSearchWords::firstPlace(QStringView text) const
{
    qsizetype wordIndex = 0;
    return placeIn(folded(text), &wordIndex);
}

std::optional<QuickSearchWords::BytePlace> QuickSearchWords::firstPlace(QByteArrayView utf8) const
{
    std::optional<BytePlace> first;
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        const Word &word = m_words.at(w);
        if (needsCharacters(utf8, word)) {
            const QString text = QString::fromUtf8(utf8);
            const qsizetype at = folded(text).indexOf(word.folded);
            if (at < 0)
                continue;
            const qsizetype start = utf8Length(QStringView(text).first(at));
            const qsizetype length = utf8Length(QStringView(text).sliced(at, word.folded.size()));
            if (!first || start < first->start)
                first = BytePlace{w, start, length};
            continue;
        }
        const qsizetype at = findBytes(utf8, word, 0);
        if (at >= 0 && (!first || at < first->start))
            first = BytePlace{w, at, word.utf8.size()};
    }
    return first;
}

void QuickSearchWords::markWordsIn(QByteArrayView utf8, std::vector<bool> &found) const
{
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        if (found[size_t(w)])
            continue;
        const Word &word = m_words.at(w);
        found[size_t(w)] = needsCharacters(utf8, word) ? folded(QString::fromUtf8(utf8)).contains(word.folded)
                                                       : findBytes(utf8, word, 0) >= 0;
    }
}

bool QuickSearchWords::indexable(char32_t c, bool ftsFoldsLongSAndKelvin)
{
    if (c == QChar::ReplacementCharacter || c < 0x20)
        return false;
    if (isAsciiLetter(c) && (c == 'k' || c == 's'))
        return ftsFoldsLongSAndKelvin;
    return !otherFormsByFolded().contains(c);
}

QStringList QuickSearchWords::indexableShortWords(bool ftsFoldsLongSAndKelvin) const
{
    QStringList words;
    for (const Word &word : m_words) {
        const QList<uint> chars = word.folded.toUcs4();
        if (chars.size() < 3 &&
            std::all_of(chars.cbegin(), chars.cend(), [=](uint c) { return indexable(c, ftsFoldsLongSAndKelvin); }))
            words.append(word.folded);
    }
    return words;
}

QStringList QuickSearchWords::indexableRuns(bool ftsFoldsLongSAndKelvin) const
{
    const auto indexable = [ftsFoldsLongSAndKelvin](char32_t c) {
        return QuickSearchWords::indexable(c, ftsFoldsLongSAndKelvin);
    };
    QStringList runs;
    for (const Word &word : m_words) {
        const QList<uint> chars = word.folded.toUcs4();
        qsizetype start = 0;
        for (qsizetype i = 0; i <= chars.size(); ++i) {
            if (i < chars.size() && indexable(chars.at(i)))
                continue;
            if (i - start >= 3)
                runs.append(
                    QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()) + start, i - start));
            start = i + 1;
        }
    }
    return runs;
}
