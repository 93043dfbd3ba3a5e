#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// What the user typed into the quick search, made into the words a snippet must contain: split at
// whitespace, each word matched as a plain substring (no character is a wildcard) in any of the
// snippet's fields, without regard to case. Case is folded one character at a time: ASCII letters
// as SQLite's LIKE folds them, every other character by Unicode's simple case folding (so "ß" and
// "SS" stay apart, and "Σ", "σ" and "ς" do not all meet: only what folds to the same character does).
class QuickSearchWords
{
public:
    explicit QuickSearchWords(QStringView typed);

    // A character folded as the search compares it.
    static char32_t fold(char32_t c);
    // The whole text folded; as long as the text, character for character.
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

    // The runs of at least three characters of each word that an index of trigrams, folded as
    // SQLite's trigram tokenizer folds them, is sure to hold for every text containing the word:
    // runs of characters that no other character folds into, apart from ASCII letters' other
    // case and, when foldsLikeUs says so for them, U+017F and U+212A.
    QStringList indexableRuns(bool ftsFoldsLongSAndKelvin) const;
    // The words of one or two characters that such an index can look up by the trigrams they begin.
    QStringList indexableShortWords(bool ftsFoldsLongSAndKelvin) const;

private:
    struct Word {
        QString folded;
        QByteArray utf8;
        // The UTF-8 of every other character that folds into one of the word's characters, apart
        // from an ASCII letter's other case: a text holding one is compared character by character.
        QList<QByteArray> otherForms;
        bool hasReplacement = false;
    };
    // Where word stands in text, ASCII letters compared without case, or -1.
    static qsizetype findBytes(QByteArrayView text, const Word &word, qsizetype from);
    std::optional<Place> placeIn(QStringView foldedText, qsizetype *wordIndex) const;
    bool needsCharacters(QByteArrayView utf8, const Word &word) const;
    static bool indexable(char32_t c, bool ftsFoldsLongSAndKelvin);

    QList<Word> m_words;
};
