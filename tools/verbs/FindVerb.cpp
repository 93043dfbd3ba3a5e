// find: the search dialog's search, for scripts.

#include "db/DbConnection.h"
#include "db/QuickSearch.h"
#include "db/ServerQuickSearch.h"
#include "db/SnippetFields.h"
#include "db/SnippetsByName.h"
#include "db/Statements.h"
#include "db/StoredText.h"
#include "tools/LibraryArgument.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

namespace {

// Searches a library in one of two ways and prints one line per hit, separated by tabs or as JSON.
// With --text, findText() runs the quick search, on a file through QuickSearch and on a server
// through ServerQuickSearch, and prints either list in the same loop. Otherwise runFind() matches
// the keywords in SQL, sorts the names and looks up each category while printing. Either way the
// hits are collected before the first line goes out, so a search that fails midway prints none of
// them.
bool byNameOrNotes(const QCommandLineParser &parser, const QCommandLineOption &name, const QCommandLineOption &notes)
{
    return parser.isSet(name) || parser.isSet(notes);
}

// The quick search's hits on a library file, as the program lists them.
std::optional<std::vector<QuickSearchHit>> fileHits(ToolCommand &command, const QString &argument, const QString &words,
                                                    int *status)
{
    QuickSearch search(LibraryArgument::file(argument), QString());
    // A run that saw another program commit meanwhile is begun again, so that the hits printed all
    // belong to one state of the library.
    std::vector<QuickSearchHit> hits;
    // Starting as Stale lets the loop run its first attempt.
    QuickSearchSteps::Progress progress = QuickSearchSteps::Progress::Stale;
    // Five attempts at most. If the first two end stale and the third is Done, the hits of the
    // first two have been cleared and the loop stops there.
    for (int attempt = 0; attempt < 5 && progress != QuickSearchSteps::Progress::Done; ++attempt) {
        hits.clear();
        // A failed load ends the search at once; only a run that did not finish as Done is tried
        // again.
        if (!search.loadNow()) {
            *status = command.failure(u"cannot read the snippets of "_s + argument);
            return std::nullopt;
        }
        // The callback only collects. Nothing may be printed yet, because the hits of a run that
        // does not end as Done are thrown away.
        progress = search.start(words)->step(-1, [&hits](const QuickSearchHit &hit) { hits.push_back(hit); });
    }
    if (progress != QuickSearchSteps::Progress::Done) {
        *status = command.failure(u"the library kept changing during the search; try again"_s);
        return std::nullopt;
    }
    return hits;
}

// The same on a server library, through the program's own server search.
std::optional<std::vector<QuickSearchHit>> serverHits(ToolCommand &command, const DbConnection &connection,
                                                      const QString &words, int *status)
{
    // Gathered first and returned only when the whole search succeeded, so an error partway leaves
    // no partial list to print.
    std::vector<QuickSearchHit> hits;
    if (!ServerQuickSearch::search(connection.database(), QuickSearchWords(words), [&hits](QuickSearchHit &&hit) {
            hits.push_back(std::move(hit));
            return true;
        })) {
        *status = command.failure(u"the search failed on the server (the warning above tells why)"_s);
        return std::nullopt;
    }
    return hits;
}

// The quick search's hits, as the program lists them.
int findText(ToolCommand &command, const QString &words, bool json)
{
    const QString argument = command.positional().at(0);
    // The program's checks first, so that the tool refuses what the program refuses.
    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(argument, connection, &error))
        return command.failure(error);
    // Both helpers report their own failure and leave its exit status here, so the caller only has
    // to return it.
    int status = Failure;
    // On a server the search uses the connection just opened. For a file that connection serves
    // the checks alone, and fileHits() reads the library through its own QuickSearch.
    const std::optional<std::vector<QuickSearchHit>> hits = LibraryArgument::isServer(argument)
                                                                ? serverHits(command, connection, words, &status)
                                                                : fileHits(command, argument, words, &status);
    if (!hits)
        return status;
    QTextStream &out = ToolCommand::out();
    for (const QuickSearchHit &hit : *hits) {
        // The hit's field serves as an index into snippetFields(), so its numbering has to follow
        // the order of that list: 0 gives the column of the first field.
        const QString column = snippetFields().at(size_t(hit.field)).column;
        // The line that matched is given only in JSON, where escaping keeps a tab in it from
        // passing for a separator.
        if (json)
            out << QJsonDocument(QJsonObject{{u"id"_s, hit.id},
                                             {u"category"_s, hit.category},
                                             {u"name"_s, hit.name},
                                             {u"column"_s, column},
                                             {u"context"_s, hit.context}})
                       .toJson(QJsonDocument::Compact)
                << '\n';
        else
            out << hit.id << '\t' << hit.category << '\t' << hit.name << '\t' << column << '\n';
    }
    out.flush();
    return Success;
}

} // namespace

// Settles the options before the library is opened: --text goes to findText(), and anything else
// needs --name or --notes. One query then finds the hits, SnippetsByName puts them in order, and a
// second query fetches the category of each.
int runFind(const QStringList &arguments)
{
    ToolCommand command(u"find"_s,
                        u"Finds snippets as the search dialog does: the name and/or notes contain the keyword "
                        u"(% and _ are wildcards, blanks count), both clauses must hold, hits by name. One hit per "
                        u"line: ID, category and name separated by tabs; snippets without a name are not listed."_s);
    QCommandLineParser &parser = command.parser();
    const QCommandLineOption name(u"name"_s, u"Search the names for KW."_s, u"KW"_s);
    const QCommandLineOption notes(u"notes"_s, u"Search the notes for KW."_s, u"KW"_s);
    const QCommandLineOption descending(u"desc"_s, u"Hits by name descending."_s);
    const QCommandLineOption text(u"text"_s,
                                  u"The quick search instead: every word of WORDS (split at blanks) in any of the "
                                  u"seven fields, as plain text without regard to case; hits in the program's order, "
                                  u"with the column that matched after the name."_s,
                                  u"WORDS"_s);
    const QCommandLineOption json(
        u"json"_s,
        u"One JSON object per hit: id, category, name; with --text also column and context (the line that matched)."_s);
    parser.addOptions({name, notes, text, descending, json});
    command.addPositional(u"PATH"_s, u"The library file, or a postgresql:// URI."_s, ToolCommand::Takes::Library);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    if (parser.isSet(text))
        return (byNameOrNotes(parser, name, notes) || parser.isSet(descending))
                   ? command.usageError(u"--text goes with none of --name, --notes and --desc"_s)
                   : findText(command, parser.value(text), parser.isSet(json));
    const bool byName = parser.isSet(name);
    const bool byNotes = parser.isSet(notes);
    if (!byName && !byNotes)
        return command.usageError(u"give --name KW, --notes KW or both, or --text WORDS"_s);
    if (parser.value(name).isEmpty() && parser.value(notes).isEmpty())
        return command.usageError(u"a keyword must not be empty"_s);

    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(command.positional().at(0), connection, &error))
        return command.failure(error);
    connection.keepLogAsFound();
    QSqlQuery hits(connection.database());
    // Prepared once and run again for each hit with another ID.
    QSqlQuery category(connection.database());
    hits.setForwardOnly(true);
    category.setForwardOnly(true);
    // If the first statement fails, || leaves the second unprepared and without an error, so the
    // message is taken from the one that holds a valid error.
    if (!hits.prepare(S::searchSnippets(byName, byNotes, connection.dialect())) ||
        !category.prepare(S::selectSnippetCategory(connection.dialect())))
        return command.failure((hits.lastError().isValid() ? hits : category).lastError().text());
    // The percent signs let the keyword stand anywhere in the name: tea becomes %tea%. Wildcards
    // typed by the user are not escaped, so t_a becomes %t_a% and finds both tea and tuna's "t-a"
    // only where exactly one character lies between.
    if (byName)
        hits.bindValue(S::kNamePatternParam, u'%' + parser.value(name) + u'%');
    if (byNotes)
        hits.bindValue(S::kNotesPatternParam, u'%' + parser.value(notes) + u'%');
    if (!hits.exec())
        return command.failure(hits.lastError().text());
    // The dialog's order: the names as a reader of Chinese sorts them, descending the exact reverse.
    SnippetsByName ordered;
    while (hits.next()) {
        const QString hitName = hits.value(1).toString();
        // A NULL name becomes an empty string in toString(), so it is left out together with the
        // empty ones.
        if (!hitName.isEmpty())
            ordered.add(hits.value(0).toLongLong(), hitName);
    }
    // next() also returns false when reading fails. Without this test a list cut short would be
    // printed as if it were complete.
    if (hits.lastError().isValid())
        return command.failure(hits.lastError().text());
    // Has to come after the last add() and before the first at(), since the loop below relies on
    // the order.
    ordered.sort();
    QTextStream &out = ToolCommand::out();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        // Descending reads the sorted list from its end: with 5 hits, i = 0 takes index 4 and i =
        // 4 takes index 0.
        const SnippetsByName::IdAndName &hit = ordered.at(parser.isSet(descending) ? ordered.size() - 1 - i : i);
        category.bindValue(S::kIdParam, hit.id);
        // This lookup runs after the search, so the snippet may be gone by now; its hit is then
        // still printed, with an empty category.
        const QString filedUnder = category.exec() && category.next()
                                       ? StoredText::fromBytesForReading(category.value(0).toByteArray())
                                       : QString();
        // Ends the result just read, so that it does not stay open while the statement is bound to
        // the next ID.
        category.finish();
        if (parser.isSet(json))
            out << QJsonDocument(QJsonObject{{u"id"_s, hit.id}, {u"category"_s, filedUnder}, {u"name"_s, hit.name}})
                       .toJson(QJsonDocument::Compact)
                << '\n';
        else
            out << hit.id << '\t' << filedUnder << '\t' << hit.name << '\n';
    }
    out.flush();
    return Success;
}
