// export: a library's categories and snippets as JSON lines (to import again) or Markdown (to read).

#include "archive/DurableFile.h"
#include "archive/JsonExportWriter.h"
#include "archive/LibraryExport.h"
#include "archive/MarkdownExportWriter.h"
#include "archive/PartFile.h"
#include "db/DbConnection.h"
#include "db/Statements.h"
#include "tools/LibraryArgument.h"
#include "tools/ProgressLine.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

// Exports a library to stdout or to a new file, as JSON lines or Markdown. The snippets are
// counted first, which gives the progress line its total and turns down an unknown category before
// any output is made. LibraryExport then reads the rows and passes them to the sink chosen by the
// format. Output for a file goes to a part file, which is synced and only then linked to the name
// asked for. The count's queries use failed() to hand over their error text and return an empty
// optional in one step.
std::nullopt_t failed(const QSqlQuery &query, QString *error)
{
    *error = query.lastError().text();
    return std::nullopt;
}

// How many snippets the export will write, for its progress. Also the check that a category asked
// for exists: one that is neither in the category list nor on any snippet is a typing mistake, not
// an empty export.
std::optional<qint64> snippetCount(const DbConnection &connection, const std::optional<QString> &category,
                                   QString *error)
{
    QSqlQuery count(connection.database());
    count.setForwardOnly(true);
    if (!count.prepare(S::countSnippetsForExport(category.has_value(), connection.dialect())))
        return failed(count, error);
    // Bound under the same condition that was passed to countSnippetsForExport(), so that the
    // statement and its values agree.
    if (category)
        count.bindValue(S::kCategoryParam, *category);
    // A count gives a row even when it is zero, so a missing row is treated as an error and not as
    // an empty library.
    if (!count.exec() || !count.next())
        return failed(count, error);
    const qint64 snippets = count.value(0).toLongLong();
    // A category with snippets needs no other proof that it exists. The second query runs only
    // when a category was named and its count is 0.
    if (!category || snippets > 0)
        return snippets;
    QSqlQuery listed(connection.database());
    listed.setForwardOnly(true);
    if (!listed.prepare(S::findCategoryNamed(connection.dialect())))
        return failed(listed, error);
    // Bound as its bytes, as the statement compares them.
    listed.bindValue(S::kNameParam, category->toUtf8());
    if (!listed.exec())
        return failed(listed, error);
    // In the list but without snippets: the result is 0 and the export goes ahead.
    if (listed.next())
        return snippets;
    // next() returns false at the end of the rows and on an error alike. Without this test a
    // failed read would be reported as a mistyped name.
    if (listed.lastError().isValid())
        return failed(listed, error);
    *error = u"there is no category named %1; nothing was exported"_s.arg(*category);
    return std::nullopt;
}

} // namespace

int runExport(const QStringList &arguments)
{
    ToolCommand command(u"export"_s,
                        u"Writes a library's categories and snippets. json: one JSON object per line that "
                        u"`vantrel-db import` reads back, every text exactly (docs/export-format.md). markdown: "
                        u"a heading per category and snippet and the texts in fenced blocks, for reading."_s);
    QCommandLineParser &parser = command.parser();
    const QCommandLineOption format(u"format"_s, u"json (the default) or markdown."_s, u"FORMAT"_s, u"json"_s);
    const QCommandLineOption category(u"category"_s, u"Only this category and its snippets."_s, u"NAME"_s);
    const QCommandLineOption output(
        {u"o"_s, u"output"_s}, u"The file to write (it must not exist yet); - or none: stdout."_s, u"FILE"_s, u"-"_s);
    parser.addOptions({format, category});
    command.addPathOption(output);
    command.addPositional(u"PATH"_s, u"The library file, or a postgresql:// URI."_s, ToolCommand::Takes::Library);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    const QString formatName = parser.value(format);
    if (formatName != u"json"_s && formatName != u"markdown"_s)
        return command.usageError(u"--format takes json or markdown"_s);

    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(command.positional().at(0), connection, &error))
        return command.failure(error);
    connection.keepLogAsFound();
    // An empty --category still counts as set: it asks for the category whose name is empty, not
    // for the whole library.
    const std::optional<QString> only = parser.isSet(category) ? std::optional(parser.value(category)) : std::nullopt;
    const std::optional<qint64> total = snippetCount(connection, only, &error);
    if (!total)
        return command.failure(error);

    const QString target = parser.value(output);
    const bool toStdout = target == u"-"_s;
    // The file gets its name only once it is complete: a cut export never stands under it.
    PartFile part;
    // exists() follows symbolic links and returns false for one whose target is gone, though the
    // link still takes up the name; hence the second test. Both come before the export, so a taken
    // name is reported at once and not after all rows were written.
    if (!toStdout && (QFileInfo::exists(target) || QFileInfo(target).isSymLink()))
        return command.failure(u"cannot write %1: it exists already"_s.arg(target));
    if (!toStdout && !part.make(target, &error))
        return command.failure(u"cannot write %1: %2"_s.arg(target, error));
    QFile file(toStdout ? QString() : part.path());
    // The QFile only borrows stdout: opened this way, close() flushes the stream but does not
    // close it.
    const bool opened = toStdout ? file.open(stdout, QIODevice::WriteOnly) : file.open(QIODevice::WriteOnly);
    if (!opened)
        return command.failure(u"cannot write %1: %2"_s.arg(target, file.errorString()));

    std::unique_ptr<ExportSink> sink;
    if (formatName == u"json"_s)
        sink = std::make_unique<JsonExportWriter>(file);
    else
        sink = std::make_unique<MarkdownExportWriter>(file);
    ProgressLine progress(u"snippets exported"_s);
    LibraryExport exporter(connection.database());
    exporter.setProgress([&progress, total = *total](qint64 done) { progress.update(done, total); });
    bool done = exporter.write(*sink, only, formatName == u"markdown"_s, &error);
    // Flushing brings out write errors that the buffer held back, such as a full disk, while the
    // result can still be changed. It is tried only after a complete write, so it does not replace
    // an earlier reason in error.
    if (done && !file.flush()) {
        error = file.errorString();
        done = false;
    }
    // Closed before the steps below, which work on the file by its path.
    file.close();
    if (done && !toStdout) {
        // The order matters: the contents must be on disk before the final name leads to them, and
        // the folder is synced last so that the new name lasts through a power cut too. The first
        // step that fails skips the rest.
        done = DurableFile::sync(part.path(), &error) && DurableFile::linkNew(part.path(), target, &error) &&
               DurableFile::syncFolder(QFileInfo(target).absolutePath(), &error);
    }
    if (!done)
        return command.failure(error);
    return Success;
}
