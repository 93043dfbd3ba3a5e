#include "db/QuickSearchWords.h"

#include <QChar>
#include <QHash>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Every character that folds into others, listed under each character of its folding (ß under s).
const QHash<char32_t, QList<char32_t>> &otherFormsByFolded()
{
    static const QHash<char32_t, QList<char32_t>> forms = [] {
        QHash<char32_t, QList<char32_t>> byFolded;
        QString folding;
        for (char32_t c = 0x80; c < 0x110000; ++c) {
            // The property is ICU's own, looked up in a moment: only about 1,500 characters have it.
            if ((c >= 0xD800 && c < 0xE000) || !u_hasBinaryProperty(UChar32(c), UCHAR_CHANGES_WHEN_CASEFOLDED))
                continue;
            folding.clear();
            QuickSearchWords::appendFolded(c, folding);
            if (folding == QString::fromUcs4(&c, 1))
                continue;
            for (const char32_t f : folding.toUcs4()) {
                QList<char32_t> &others = byFolded[f];
                if (!others.contains(c))
                    others.append(c);
            }
        }
        return byFolded;
    }();
    return forms;
}

bool startsCharacter(const std::vector<qsizetype> &source, qsizetype folded)
{
    return folded == 0 || folded == qsizetype(source.size()) - 1 ||
           source[size_t(folded)] != source[size_t(folded - 1)];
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

void QuickSearchWords::appendFolded(char32_t c, QString &out)
{
    if (c < 0x80) {
        out.append(QChar(char16_t((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c)));
        return;
    }
    UChar source[2];
    int32_t length = 0;
    if (c >= 0x10000) {
        source[length++] = QChar::highSurrogate(c);
        source[length++] = QChar::lowSurrogate(c);
    } else {
        source[length++] = UChar(c);
    }
    // No character's full folding is longer than three.
    UChar folding[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = u_strFoldCase(folding, 8, source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status) || written > 8)
        out.append(reinterpret_cast<const QChar *>(source), length);
    else
        out.append(reinterpret_cast<const QChar *>(folding), written);
}

QuickSearchWords::FoldedText QuickSearchWords::foldedWithSource(QStringView text)
{
    FoldedText result;
    result.text.reserve(text.size());
    result.source.reserve(size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        const QChar unit = text[i];
        // A lone surrogate stays as it is: it folds to nothing else.
        char32_t c = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, text[++i]);
        const qsizetype before = result.text.size();
        if (QChar::isSurrogate(c))
            result.text.append(unit);
        else
            appendFolded(c, result.text);
        result.source.insert(result.source.end(), size_t(result.text.size() - before), start);
    }
    result.source.push_back(text.size());
    return result;
}

QString QuickSearchWords::folded(QStringView text)
{
    return foldedWithSource(text).text;
}

void QuickSearchWords::prepare()
{
    otherFormsByFolded();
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
                word.formLeads[uchar(encoded.front())] = true;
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
// One pass over the text, looking further only at the first bytes of other forms: every one is
// the lead byte of a character outside ASCII, which no other byte of UTF-8 can be taken for.
bool QuickSearchWords::needsCharacters(QByteArrayView utf8, const Word &word) const
{
    if (word.hasReplacement)
        return true;
    if (word.otherForms.isEmpty())
        return false;
    const char *end = utf8.data() + utf8.size();
    for (const char *p = utf8.data(); p < end; ++p) {
        if (!word.formLeads[uchar(*p)])
            continue;
        const QByteArrayView rest(p, end - p);
        if (std::any_of(word.otherForms.cbegin(), word.otherForms.cend(),
                        [rest](const QByteArray &form) { return rest.startsWith(form); }))
            return true;
    }
    return false;
}

// A word matches whole characters of the text: "ss" stands for "ß", a lone "s" does not.
qsizetype QuickSearchWords::indexIn(const FoldedText &text, const QString &word)
{
    for (qsizetype at = text.text.indexOf(word); at >= 0; at = text.text.indexOf(word, at + 1)) {
        if (startsCharacter(text.source, at) && startsCharacter(text.source, at + word.size()))
            return at;
    }
    return -1;
}

std::optional<QuickSearchWords::Place> QuickSearchWords::placeIn(const FoldedText &text, qsizetype *wordIndex) const
{
    std::optional<Place> first;
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        const QString &word = m_words.at(w).folded;
        const qsizetype at = indexIn(text, word);
        if (at < 0)
            continue;
        const qsizetype start = text.source[size_t(at)];
        if (!first || start < first->start) {
            first = Place{start, text.source[size_t(at + word.size())] - start};
            *wordIndex = w;
        }
    }
    return first;
}

std::optional<QuickSearchWords::Place> QuickSearchWords::firstPlace(QStringView text) const
{
    qsizetype wordIndex = 0;
    return placeIn(foldedWithSource(text), &wordIndex);
}

std::optional<QuickSearchWords::BytePlace> QuickSearchWords::firstPlace(QByteArrayView utf8) const
{
    std::optional<BytePlace> first;
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        const Word &word = m_words.at(w);
        if (needsCharacters(utf8, word)) {
            const QString text = QString::fromUtf8(utf8);
            const FoldedText foldedText = foldedWithSource(text);
            const qsizetype at = indexIn(foldedText, word.folded);
            if (at < 0)
                continue;
            const qsizetype from = foldedText.source[size_t(at)];
            const qsizetype to = foldedText.source[size_t(at + word.folded.size())];
            const qsizetype start = utf8Length(QStringView(text).first(from));
            const qsizetype length = utf8Length(QStringView(text).sliced(from, to - from));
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
        found[size_t(w)] = needsCharacters(utf8, word)
                               ? indexIn(foldedWithSource(QString::fromUtf8(utf8)), word.folded) >= 0
                               : findBytes(utf8, word, 0) >= 0;
    }
}

// The index holds every text folded as the search folds it, and SQLite's trigram tokenizer folds
// the index and the query alike, so any trigram of a folded word is one the index holds for each
// text that contains the word; U+FFFD (a malformed byte) and control characters aside.
bool QuickSearchWords::indexable(char32_t c)
{
    return c >= 0x20 && c != QChar::ReplacementCharacter;
}

bool QuickSearchWords::plain(char32_t c)
{
    return indexable(c) && !otherFormsByFolded().contains(c);
}

QStringList QuickSearchWords::shortWordsOf(bool (*passes)(char32_t)) const
{
    QStringList words;
    for (const Word &word : m_words) {
        const QList<uint> chars = word.folded.toUcs4();
        if (chars.size() < 3 && std::all_of(chars.cbegin(), chars.cend(), [passes](uint c) { return passes(c); }))
            words.append(word.folded);
    }
    return words;
}

QStringList QuickSearchWords::runsOf(bool (*passes)(char32_t)) const
{
    QStringList runs;
    for (const Word &word : m_words) {
        const QList<uint> chars = word.folded.toUcs4();
        qsizetype start = 0;
        for (qsizetype i = 0; i <= chars.size(); ++i) {
            if (i < chars.size() && passes(chars.at(i)))
                continue;
            if (i - start >= 3)
                runs.append(
                    QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()) + start, i - start));
            start = i + 1;
        }
    }
    return runs;
}

// The index's list of trigrams is read by their text, as SQLite folded it: a short word is looked up
// there only when the tokenizer's folding leaves its characters as they are, which it does for
// ASCII once folded and for characters that are their own lower case.
QStringList QuickSearchWords::indexableShortWords() const
{
    return shortWordsOf([](char32_t c) { return indexable(c) && (c < 0x80 || QChar::toLower(c) == c); });
}

QStringList QuickSearchWords::indexableRuns() const
{
    return runsOf(&QuickSearchWords::indexable);
}

QStringList QuickSearchWords::plainShortWords() const
{
    return shortWordsOf(&QuickSearchWords::plain);
}

QStringList QuickSearchWords::plainRuns() const
{
    return runsOf(&QuickSearchWords::plain);
}
