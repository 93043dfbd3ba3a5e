#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

// What the user typed into the quick search, made into the words a snippet must contain: split at
// whitespace, each word matched as a plain substring (no character is a wildcard) in any of the
// snippet's fields, without regard to case. Case is folded one character at a time: ASCII letters
// as SQLite's LIKE folds them, every other character by Unicode's full case folding, so "ß", "ẞ"
// and "SS" meet, as do "ﬁ" and "fi". A word matches whole characters of the text: "ss" finds "ß",
// a lone "s" does not.
class QuickSearchWords
{
public:
    explicit QuickSearchWords(QStringView typed);
    // Makes the table of case foldings that the first search needs (some 50 ms), so that it can
    // be done on another thread before then.
    static void prepare();

    // A character folded as the search compares it: one character or a few.
    static void appendFolded(char32_t c, QString &out);
    // The whole text folded; it may be longer than the text.
    static QString folded(QStringView text);

    bool isEmpty() const;
    qsizetype count() const;
    // The word, folded.
    const QString &word(qsizetype index) const;

    // Where a text contains a word: the first place of any word, in the text's UTF-16 units.
    struct Place {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    // The first place in text where any of the words stands.
    std::optional<Place> firstPlace(QStringView text) const;

    // The same on a text stored as UTF-8, with the place in bytes of the text. Texts that are
    // not well-formed UTF-8 are read as Qt reads them (each bad byte one U+FFFD).
    struct BytePlace {
        qsizetype word = 0;
        qsizetype start = 0;
        qsizetype length = 0;
    };
    std::optional<BytePlace> firstPlace(QByteArrayView utf8) const;
    // Marks in found (one flag per word) the words that the text contains; words marked already
    // are not looked for again.
    void markWordsIn(QByteArrayView utf8, std::vector<bool> &found) const;

    // The runs of at least three characters of each word that an index of trigrams of the texts
    // folded as folded() folds them is sure to hold for every text containing the word.
    QStringList indexableRuns() const;
    // The words of one or two characters that such an index can look up by the trigrams they begin.
    QStringList indexableShortWords() const;
    // The same for an index of the texts as stored, whose own folding knows no more than ASCII
    // letters' case (a server's lower()): runs, and words of one or two characters, of characters
    // that no other character folds into, apart from an ASCII letter's other case.
    QStringList plainRuns() const;
    QStringList plainShortWords() const;

private:
    struct Word {
        QString folded;
        QByteArray utf8;
        // The UTF-8 of every other character that folds into one of the word's characters, apart
        // from an ASCII letter's other case: a text holding one is compared character by character.
        QList<QByteArray> otherForms;
        // The first bytes of the other forms.
        std::array<bool, 256> formLeads{};
        bool hasReplacement = false;
    };
    // Where word stands in text, ASCII letters compared without case, or -1.
    static qsizetype findBytes(QByteArrayView text, const Word &word, qsizetype from);
    // A text folded, with for each of its units (and one past the end) where in the text the
    // character that gave it begins.
    struct FoldedText {
        QString text;
        std::vector<qsizetype> source;
    };
    static FoldedText foldedWithSource(QStringView text);
    // Where word stands in the folded text on whole characters of the text, or -1.
    static qsizetype indexIn(const FoldedText &text, const QString &word);
    std::optional<Place> placeIn(const FoldedText &text, qsizetype *wordIndex) const;
    bool needsCharacters(QByteArrayView utf8, const Word &word) const;
    static bool indexable(char32_t c);
    static bool plain(char32_t c);
    // The runs of at least three characters of each word, or its words under three characters,
    // all of whose characters pass.
    QStringList runsOf(bool (*passes)(char32_t)) const;
    QStringList shortWordsOf(bool (*passes)(char32_t)) const;

    QList<Word> m_words;
};
