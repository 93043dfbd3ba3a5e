#pragma once

#include "db/Snippet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <random>

// Large libraries for measuring the program, the same file again for the same options and seed.
// Names of about 30 characters, code of about 2 KB over many lines, the other four texts 250 bytes
// to 1 KB or empty, Chinese mixed with ASCII. About 1 % of the names and, independently, about 1 %
// of the notes hold keyword(); every name holds nameWord().
class SyntheticLibrary
{
public:
    struct Options {
        int snippets = 0;
        int categories = 1;
        std::uint32_t seed = 1;
        // Snippets filed under the first category; the others are spread evenly over the other
        // categories. Negative: every snippet is spread evenly over all categories.
        int firstCategorySnippets = -1;
        // When positive, one snippet of the first category, named hugeSnippetName(), has code of
        // this many UTF-8 bytes.
        qsizetype hugeCodeBytes = 0;
    };

    explicit SyntheticLibrary(const Options &options);

    // Called after every snippet stored, with the number stored so far.
    void setProgress(std::function<void(qint64 done)> progress);

    // Fills the new, empty library at path (as Schema::createLibrary makes it) in one
    // transaction. False with a reason in *error, and then the file holds no rows.
    bool fill(const QString &path, QString *error);
    // Makes the library at path (nothing may exist there yet) and fills it. False with a reason
    // in *error, and then no file is left at path.
    bool create(const QString &path, QString *error);

    static QString keyword();
    static QString nameWord();
    // Categories are numbered from 0 in the order they are stored.
    static QString categoryName(int index);
    static QString hugeSnippetName();

private:
    QList<int> categoryOfEachSnippet();
    // Everything but the category, which categoryOfEachSnippet() deals out.
    Snippet makeSnippet(bool huge);
    QString makeName(bool withKeyword);
    QString makeCode(qsizetype bytes);
    QString makeDllDeclarations();
    QString makeDataTypes();
    QString makeConstants();
    QString makeNotes(bool withKeyword);
    // Empty for a share of the snippets, otherwise 250 bytes to 1 KB.
    qsizetype optionalFieldBytes();

    // An integer in [0, bound), the same on every platform for the same seed.
    int below(int bound);
    bool chance(int percent);
    const QString &pick(const QStringList &words);

    Options m_options;
    std::function<void(qint64 done)> m_progress;
    std::mt19937 m_random;
};
