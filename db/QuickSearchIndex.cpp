#include "db/QuickSearchIndex.h"

#include "db/QuickSearchWords.h"
#include "db/SqliteStatement.h"
#include "db/Statements.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcQuickSearchIndex, "vantrel.db.quicksearchindex")

namespace {

// Raised whenever what the index holds, or how, changes: an index of another format is built anew.
const QString kFormat = u"4"_s;
// After every text: so that each place in it begins a trigram, and a word of one or two
// characters is found through the trigrams that begin with it.
const QByteArray kPadding("\x01\x01");
const QString kFormatKey = u"format"_s;
const QString kCounterKey = u"change_counter"_s;
const QString kPagesKey = u"page_count"_s;
const QString kModifiedKey = u"modified_ms"_s;
constexpr qint64 kRowsPerRead = 200;
constexpr qsizetype kMostTermsPerWord = 2000;

std::optional<qint64> metaValue(sqlite3 *index, const QString &key)
{
    SqliteStatement select(index, Statements::kQuickSearchIndexMeta);
    select.bind(u":key"_s, key);
    if (!select.next())
        return std::nullopt;
    return select.integer(0);
}

bool setMeta(sqlite3 *index, const QString &key, qint64 value)
{
    SqliteStatement insert(index, Statements::kQuickSearchIndexSetMeta);
    insert.bind(u":key"_s, key);
    insert.bind(u":value"_s, value);
    insert.next();
    return !insert.failed();
}

qint64 dataVersion(sqlite3 *db)
{
    SqliteStatement version(db, Statements::kDataVersion);
    return version.next() ? version.integer(0) : -1;
}

// A text as the index holds it: folded as the search folds it, so that the tokenizer's own folding
// (the same for the texts and the queries) is all that is left; ASCII it folds alike already. A
// text that is not well-formed UTF-8 is kept as stored too: SQLite, whose LIKE the search dialog
// narrows through this index, reads its malformed bytes otherwise than Qt does.
QByteArray indexedText(QByteArrayView utf8)
{
    const bool ascii = std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return utf8.toByteArray() + kPadding;
    const QByteArray folded = QuickSearchWords::folded(QString::fromUtf8(utf8)).toUtf8() + kPadding;
    return utf8.isValidUtf8() ? folded : utf8.toByteArray() + kPadding + folded;
}

// FTS5's query syntax: a string in double quotes, a double quote inside doubled.
QString quotedForFts(const QString &text)
{
    return u'"' + QString(text).replace(u'"', u"\"\""_s) + u'"';
}

// The IDs in the first column of every row; nothing when the statement failed.
std::optional<std::vector<qint64>> idsOf(SqliteStatement &rows)
{
    std::vector<qint64> ids;
    while (rows.next())
        ids.push_back(rows.integer(0));
    if (rows.failed())
        return std::nullopt;
    return ids;
}

} // namespace

namespace QuickSearchIndex {

QString pathFor(const QString &libraryPath)
{
    return libraryPath + u".quicksearch"_s;
}

std::optional<LibraryStamp> stampOf(const QString &libraryPath)
{
    QFile file(libraryPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    return LibraryStamp{qFromBigEndian<quint32>(bytes + 24), qFromBigEndian<quint32>(bytes + 28),
                        QFileInfo(file).lastModified().toMSecsSinceEpoch(), bytes[18] == 2 || bytes[19] == 2};
}

std::optional<LibraryStamp> builtFrom(sqlite3 *index)
{
    if (!index)
        return std::nullopt;
    const std::optional<qint64> format = metaValue(index, kFormatKey);
    const std::optional<qint64> counter = metaValue(index, kCounterKey);
    const std::optional<qint64> pages = metaValue(index, kPagesKey);
    const std::optional<qint64> modified = metaValue(index, kModifiedKey);
    if (!format || *format != kFormat.toLongLong() || !counter || !pages || !modified)
        return std::nullopt;
    return LibraryStamp{quint32(*counter), quint32(*pages), *modified, false};
}

std::optional<std::vector<qint64>> writtenSince(sqlite3 *index)
{
    SqliteStatement select(index, Statements::kQuickSearchIndexWrittenSince);
    return idsOf(select);
}

bool restamp(const QString &indexPath, const LibraryStamp &stamp, const std::vector<qint64> &written)
{
    if (!QFileInfo::exists(indexPath))
        return false;
    SqliteConnection index(indexPath, SqliteConnection::Mode::ReadWriteCreate);
    if (!index.isOpen() || !builtFrom(index.handle()) || !index.exec(u"BEGIN IMMEDIATE"_s))
        return false;
    bool done = index.exec(Statements::kQuickSearchIndexForgetWritten);
    SqliteStatement add(index.handle(), Statements::kQuickSearchIndexAddWritten);
    for (const qint64 id : written) {
        if (!done)
            break;
        add.reset();
        add.bind(u":id"_s, id);
        add.next();
        done = !add.failed();
    }
    add.reset();
    done = done && setMeta(index.handle(), kCounterKey, stamp.changeCounter) &&
           setMeta(index.handle(), kPagesKey, stamp.pageCount) &&
           setMeta(index.handle(), kModifiedKey, stamp.modifiedMs);
    if (!done || !index.exec(u"COMMIT"_s)) {
        index.exec(u"ROLLBACK"_s);
        qCWarning(lcQuickSearchIndex) << "could not keep the quick search index for the next session" << indexPath;
        return false;
    }
    return true;
}

BuildResult build(const QString &libraryPath, const QString &indexPath, const std::atomic<bool> &stop)
{
    const QString newPath = indexPath + u".new"_s;
    QFile::remove(newPath);
    SqliteConnection library(libraryPath, SqliteConnection::Mode::ReadOnly);
    BuildResult result = BuildResult::Failed;
    std::optional<LibraryStamp> stamp;
    {
        SqliteConnection index(newPath, SqliteConnection::Mode::ReadWriteCreate);
        if (!library.isOpen() || !index.isOpen())
            return BuildResult::Failed;
        // No journal: a build cut off leaves a file that is never renamed into place. The file
        // is synced when complete, before it takes the index's name.
        bool ready = index.exec(u"PRAGMA journal_mode = OFF"_s) && index.exec(u"PRAGMA synchronous = FULL"_s) &&
                     index.exec(u"BEGIN"_s);
        for (const QString &statement : Statements::createQuickSearchIndex())
            ready = ready && index.exec(statement);
        SqliteStatement rows(library.handle(), Statements::kQuickSearchRowsFrom);
        SqliteStatement insert(index.handle(), Statements::kQuickSearchIndexInsert);
        ready = ready && rows.isValid() && insert.isValid();
        // The stamp is read under the first read's lock, which no commit can pass.
        ready = ready && library.exec(u"BEGIN"_s);
        const qint64 versionAtStart = ready ? dataVersion(library.handle()) : -1;
        static const std::array<QString, 7> kInsertParams{u":name"_s,  u":category"_s,  u":code"_s, u":dll"_s,
                                                          u":types"_s, u":constants"_s, u":notes"_s};
        qint64 nextId = std::numeric_limits<qint64>::min();
        bool more = ready;
        bool first = true;
        while (more && !stop) {
            rows.bind(u":id"_s, nextId);
            rows.bind(u":limit"_s, kRowsPerRead);
            qint64 read = 0;
            while (rows.next()) {
                ++read;
                const qint64 id = rows.integer(0);
                insert.bind(u":id"_s, id);
                for (int column = 0; column < 7; ++column)
                    insert.bind(kInsertParams[size_t(column)], QByteArrayView(indexedText(rows.text(column + 1))));
                insert.next();
                insert.reset();
                nextId = id + 1;
                if (id == std::numeric_limits<qint64>::max())
                    more = false;
            }
            rows.reset();
            if (first) {
                stamp = stampOf(libraryPath);
                library.exec(u"COMMIT"_s);
                first = false;
            }
            if (rows.failed() || insert.failed() || !stamp) {
                ready = false;
                break;
            }
            more = more && read == kRowsPerRead;
        }
        if (stop) {
            result = BuildResult::Stopped;
        } else if (ready && stamp && dataVersion(library.handle()) != versionAtStart) {
            result = BuildResult::LibraryChanged;
        } else if (ready && stamp && !stamp->wal && setMeta(index.handle(), kFormatKey, kFormat.toLongLong()) &&
                   setMeta(index.handle(), kCounterKey, stamp->changeCounter) &&
                   setMeta(index.handle(), kPagesKey, stamp->pageCount) &&
                   setMeta(index.handle(), kModifiedKey, stamp->modifiedMs) && index.exec(u"COMMIT"_s) &&
                   index.exec(Statements::kQuickSearchIndexOptimize)) {
            result = BuildResult::Built;
        } else if (ready && stamp && stamp->wal && index.exec(u"COMMIT"_s) &&
                   index.exec(Statements::kQuickSearchIndexOptimize)) {
            // Useful for this session only: without a stamp no later start trusts it.
            result = BuildResult::Built;
        }
    }
    if (result != BuildResult::Built) {
        QFile::remove(newPath);
        if (result == BuildResult::Failed)
            qCWarning(lcQuickSearchIndex) << "could not build the quick search index" << indexPath;
        return result;
    }
    QFile::remove(indexPath);
    if (!QFile::rename(newPath, indexPath)) {
        qCWarning(lcQuickSearchIndex) << "could not put the quick search index in place at" << indexPath;
        QFile::remove(newPath);
        return BuildResult::Failed;
    }
    return BuildResult::Built;
}

bool openTerms(sqlite3 *index)
{
    SqliteStatement create(index, Statements::kQuickSearchIndexTermsTable);
    create.next();
    return !create.failed();
}

std::optional<std::vector<qint64>> candidates(sqlite3 *index, const QuickSearchWords &words)
{
    if (!index)
        return std::nullopt;
    // Every group must be in a snippet's fields: the trigrams of each long run, and for each short
    // word one of the trigrams it begins.
    QStringList groups;
    for (const QString &run : words.indexableRuns()) {
        const QList<uint> chars = run.toUcs4();
        for (qsizetype i = 0; i + 3 <= chars.size(); ++i) {
            const QString trigram =
                quotedForFts(QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()) + i, 3));
            if (!groups.contains(trigram))
                groups.append(trigram);
        }
    }
    for (const QString &word : words.indexableShortWords()) {
        QList<uint> upTo = word.toUcs4();
        if (upTo.last() >= 0x10FFFF)
            continue;
        ++upTo.last();
        SqliteStatement terms(index, Statements::kQuickSearchIndexTerms);
        terms.bind(u":from"_s, word);
        terms.bind(u":to"_s, QString::fromUcs4(reinterpret_cast<const char32_t *>(upTo.constData()), upTo.size()));
        QStringList any;
        while (terms.next() && any.size() <= kMostTermsPerWord)
            any.append(quotedForFts(QString::fromUtf8(terms.text(0))));
        if (terms.failed())
            return std::nullopt;
        // No trigram begins with the word: no snippet holds it.
        if (any.isEmpty())
            return std::vector<qint64>();
        // A common letter begins so many that reading them all costs more than it spares.
        if (any.size() <= kMostTermsPerWord)
            groups.append(u'(' + any.join(u" OR "_s) + u')');
    }
    if (groups.isEmpty())
        return std::nullopt;
    SqliteStatement query(index, Statements::kQuickSearchIndexCandidates);
    query.bind(u":query"_s, groups.join(u" AND "_s));
    return idsOf(query);
}

} // namespace QuickSearchIndex
