// create: a new library file, empty or filled. The program itself never creates one.

#include "archive/LibraryCheck.h"
#include "db/DbConnection.h"
#include "db/RecordSet.h"
#include "db/Schema.h"
#include "db/SnippetFields.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"
#include "tools/LibraryArgument.h"
#include "tools/NewLibraryFile.h"
#include "tools/ProgressLine.h"
#include "tools/SampleLibrary.h"
#include "tools/SyntheticLibrary.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QDir>
#include <QSqlError>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// More would only run the machine out of memory before the disk fills.
constexpr int kMostSyntheticSnippets = 10'000'000;

// Stores one category as a new row. Update() is skipped when WriteText() refuses the name, and the
// false result tells the caller to give up the whole fill.
bool addCategory(RecordSet &records, const QString &name)
{
    records.Open(Statements::kCategoryTable, RecordSet::Kind::Table);
    records.AddNew();
    return records.WriteText(Statements::kCategoryName, name) && records.Update();
}

// Writes each field of snippetFields() to its column through the member pointer, so a field added
// to that list is stored without a change here. The first refused text returns before Update(), so
// the row is not stored without it.
bool addSnippet(RecordSet &records, const Snippet &snippet)
{
    records.Open(Statements::kSnippetTable, RecordSet::Kind::Table);
    records.AddNew();
    for (const SnippetField &field : snippetFields()) {
        if (!records.WriteText(field.column, snippet.*field.member))
            return false;
    }
    return records.Update();
}

// All rows or none, through the same insert pattern the program uses.
bool fillWithSample(const LibraryLocation &location, QString *error)
{
    // Declared first so that it is destroyed last: the transaction and the record set below both
    // work on this connection.
    DbConnection connection;
    if (!connection.connect(location)) {
        *error = u"the new library could not be opened"_s;
        return false;
    }
    SqlTransaction transaction(connection.database());
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    RecordSet records;
    records.SetConnection(connection);
    // Once this is false it stays false: && skips the remaining inserts, although both loops still
    // run to their end.
    bool filled = true;
    for (const QString &category : SampleLibrary::categories())
        filled = filled && addCategory(records, category);
    for (const Snippet &snippet : SampleLibrary::snippets())
        filled = filled && addSnippet(records, snippet);
    records.Close();
    // The commit counts as one more step. It is tried only when all the rows went in, and its
    // failure is reported like that of a row.
    filled = filled && transaction.commit();
    if (!filled) {
        // The database may have no error to show although a step returned false, so a blank text
        // is replaced by a general reason instead of ending the message after the colon.
        const QString reason = connection.database().lastError().text();
        *error = reason.trimmed().isEmpty() ? u"a row could not be stored (is the disk full?)"_s : reason;
    }
    return filled;
}

// On a server: the tables in an empty database, filled with the sample when asked. A failed fill leaves
// the tables empty, since the fill is one transaction.
int createOnServer(ToolCommand &command, const QString &uri, bool sample)
{
    const LibraryLocation location = LibraryLocation::fromText(uri, QDir::currentPath());
    if (!location.isValid())
        return command.failure(location.problemMessage());
    QString problem;
    // The tables come first, then the sample, then the index. Only the first two can fail the
    // command; trouble with the index ends in a warning and still returns Success.
    if (!Schema::createServerLibrary(location.server(), &problem))
        return command.failure(u"could not make the library on %1: %2"_s.arg(location.description(), problem));
    if (sample && !fillWithSample(location, &problem))
        return command.failure(u"made the tables, but could not fill them with the sample library: %1"_s.arg(problem));
    // Said before the index is tried, so that a warning after it is read as being about the index
    // and not about the library.
    ToolCommand::out() << "Created the library on " << location.description()
                       << (sample ? u" with the sample library"_s : u" with empty tables"_s) << Qt::endl;
    // The library works without the index, only its quick search reads every snippet: a role that
    // may not add pg_trgm still gets its library, and is told how to add the index later.
    DbConnection connection;
    // If connect() fails, || skips the index call and nothing here writes to problem; an empty
    // problem is what the warning reports as "could not connect".
    if (!connection.connect(location) || !Schema::addServerQuickSearchIndex(connection.database(), &problem))
        ToolCommand::err() << "vantrel-db create: warning: no trigram index for the quick search, which reads every "
                              "snippet instead ("
                           << LibraryArgument::withoutSecrets(problem.isEmpty() ? u"could not connect"_s : problem)
                           << "). Once pg_trgm is in the database (CREATE EXTENSION pg_trgm, by a role that may), "
                              "vantrel-db optimize URI adds the index."
                           << Qt::endl;
    return Success;
}

} // namespace

// Checks the options first, then makes the file, fills it with sample or synthetic rows if asked,
// and tests the result. Once create() has succeeded, each failure below calls removeMade() before
// it returns, so that a failed run does not leave its file in the way of the next try.
int runCreate(const QStringList &arguments)
{
    ToolCommand command(u"create"_s, u"Makes a new Vantrel library file. It never touches an existing file."_s);
    QCommandLineParser &parser = command.parser();
    const QCommandLineOption sample(u"sample"_s,
                                    u"Fill the new library with a starter set of categories and snippets."_s);
    const QCommandLineOption synthetic(
        u"synthetic"_s,
        u"Fill the new library with N generated snippets (at most 10,000,000), the same ones for the same seed."_s,
        u"N"_s);
    const QCommandLineOption categories(u"categories"_s, u"With --synthetic: how many categories (1000)."_s, u"C"_s,
                                        u"1000"_s);
    const QCommandLineOption seed(u"seed"_s, u"With --synthetic: the seed (1)."_s, u"S"_s, u"1"_s);
    parser.addOptions({sample, synthetic, categories, seed});
    command.addPositional(u"PATH"_s,
                          u"Where the new file goes; nothing may exist there yet. Or a "
                          u"postgresql:// URI of an empty database on a server."_s,
                          ToolCommand::Takes::Library);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    if (LibraryArgument::isServer(command.positional().at(0))) {
        // isSet() is true only for options that were typed, so the default values of --categories
        // and --seed do not lead to this error.
        if (parser.isSet(synthetic) || parser.isSet(categories) || parser.isSet(seed))
            return command.usageError(u"--synthetic makes library files only"_s);
        return createOnServer(command, command.positional().at(0), parser.isSet(sample));
    }

    const QString path = LibraryArgument::file(command.positional().at(0));
    // Empty means that no synthetic rows are wanted. It is set only after the numbers have passed
    // their check, so the code below can use them as they are.
    std::optional<SyntheticLibrary::Options> options;
    if (parser.isSet(synthetic)) {
        SyntheticLibrary::Options chosen;
        bool snippetsRead = false;
        bool categoriesRead = false;
        bool seedRead = false;
        // toInt() returns 0 for text it cannot read, and 0 snippets is a valid request. Only the
        // flag tells "--synthetic abc" from "--synthetic 0".
        chosen.snippets = parser.value(synthetic).toInt(&snippetsRead);
        chosen.categories = parser.value(categories).toInt(&categoriesRead);
        chosen.seed = parser.value(seed).toUInt(&seedRead);
        // 10000000 snippets pass and 10000001 are refused. A number too large for an int, such as
        // 3000000000, has already failed in toInt(), and a negative seed in toUInt().
        if (!snippetsRead || !categoriesRead || !seedRead || chosen.snippets < 0 ||
            chosen.snippets > kMostSyntheticSnippets || chosen.categories < 1 || parser.isSet(sample))
            return command.usageError(
                u"--synthetic takes 0 <= N <= 10000000, --categories C >= 1 and --seed S >= 0, and not --sample"_s);
        options = chosen;
    } else if (parser.isSet(categories) || parser.isSet(seed)) {
        // Without --synthetic these two options would do nothing, so they are refused rather than
        // ignored.
        return command.usageError(u"--categories and --seed go with --synthetic"_s);
    }

    QString problem;
    // A failure here must not call removeMade(): what stands at the path may be a file that was
    // there before.
    if (!NewLibraryFile::create(path, &problem))
        return command.failure(problem);
    if (parser.isSet(sample) && !fillWithSample(LibraryLocation::file(path), &problem)) {
        // The connection used for the fill was local to fillWithSample() and is gone by now, so
        // this function no longer holds the file open through it.
        NewLibraryFile::removeMade(path);
        return command.failure(u"could not fill %1 with the sample library: %2"_s.arg(path, problem));
    }
    if (options) {
        // Declared before the library object, whose callback refers to it, so that it is destroyed
        // after it.
        ProgressLine progress(u"snippets made"_s);
        SyntheticLibrary library(*options);
        library.setProgress([&progress, total = options->snippets](qint64 done) { progress.update(done, total); });
        if (!library.fill(path, &problem)) {
            NewLibraryFile::removeMade(path);
            return command.failure(u"could not fill %1 with synthetic snippets: %2"_s.arg(path, problem));
        }
    }
    // Runs on each new file, also on one with empty tables, before success is announced. An empty
    // list means that no problem was found; several problems are joined into one message.
    if (const QStringList problems = LibraryCheck::integrityProblems(path); !problems.isEmpty()) {
        NewLibraryFile::removeMade(path);
        return command.failure(u"the new library %1 is damaged: %2"_s.arg(path, problems.join(u"; "_s)));
    }
    if (options) {
        ToolCommand::out() << "Created " << path << " with " << options->snippets << " synthetic snippets in "
                           << options->categories << " categories" << Qt::endl;
        return Success;
    }
    ToolCommand::out() << "Created " << path
                       << (parser.isSet(sample) ? u" with the sample library"_s : u" with empty tables"_s) << Qt::endl;
    return Success;
}
