// vantrel-access-reader: reads the two tables of an Access (Jet) library and writes their rows to
// stdout as an export file. vantrel-db import-access runs it in a process of its own, with a time
// and a memory limit, because libmdb can loop for ever or overrun its buffers on a damaged file; the
// rows are imported only when this process ends cleanly with status 0.
//
//   vantrel-access-reader [--jet3-codepage N] [--accept-short] FILE
//
// Status 0: every row written; 1: the file was refused, the reason on stderr after "refused: ";
// 2: bad usage. A note on a table read short (with --accept-short) goes to stderr after "note: ".

#include "archive/JsonExportWriter.h"
#include "db/SnippetFields.h"
#include "db/Statements.h"
#include "tools/access/AccessTables.h"

#include <QFile>

#include <cstdio>
#include <optional>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

constexpr int kRefused = 1;
constexpr int kBadUsage = 2;

int refused(const QString &reason)
{
    std::fprintf(stderr, "refused: %s\n", reason.toUtf8().constData());
    return kRefused;
}

// A table read short is refused unless the user takes what could be read.
bool acceptCounts(const QString &table, const AccessTables::Counts &counts, bool acceptShort, QString *problem)
{
    if (counts.read == counts.stored)
        return true;
    const QString what = u"table %1 holds %2 rows by its own count, but %3 could be read"_s.arg(table)
                             .arg(counts.stored)
                             .arg(counts.read);
    if (!acceptShort || counts.read > counts.stored) {
        *problem = what + u": part of the file is missing or damaged"_s;
        return false;
    }
    std::fprintf(stderr, "note: %s\n", what.toUtf8().constData());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    std::optional<int> codePage;
    bool acceptShort = false;
    QByteArray path;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--accept-short") {
            acceptShort = true;
        } else if (argument == "--jet3-codepage" && i + 1 < argc) {
            bool number = false;
            codePage = QByteArray(argv[++i]).toInt(&number);
            if (!number || *codePage <= 0)
                return kBadUsage;
        } else if (path.isEmpty() && !argument.startsWith('-')) {
            path = argument;
        } else {
            return kBadUsage;
        }
    }
    if (path.isEmpty())
        return kBadUsage;

    AccessTables tables;
    QString problem;
    if (!tables.open(path, codePage, &problem))
        return refused(problem);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return refused(u"cannot write to stdout"_s);
    JsonExportWriter writer(out);
    bool written = writer.begin();

    AccessTables::Counts counts;
    const auto category = [&](const QStringList &texts) { return written = writer.category(texts.at(0).toUtf8()); };
    if (!tables.read(S::kCategoryTable, {S::kCategoryName}, category, &counts, &problem))
        return refused(written ? problem : u"cannot write to stdout"_s);
    if (!acceptCounts(S::kCategoryTable, counts, acceptShort, &problem))
        return refused(problem);

    QStringList columns;
    for (const SnippetField &field : snippetFields())
        columns.append(field.column);
    const auto snippet = [&](const QStringList &texts) {
        StoredSnippet row;
        for (size_t i = 0; i < row.texts.size(); ++i)
            row.texts[i] = texts.at(qsizetype(i)).toUtf8();
        return written = writer.snippet(row);
    };
    if (!tables.read(S::kSnippetTable, columns, snippet, &counts, &problem))
        return refused(written ? problem : u"cannot write to stdout"_s);
    if (!acceptCounts(S::kSnippetTable, counts, acceptShort, &problem))
        return refused(problem);
    if (!writer.end() || !out.flush())
        return refused(u"cannot write to stdout"_s);
    return 0;
}
