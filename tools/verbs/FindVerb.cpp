// find: the search dialog's search, for scripts.

#include "db/DbConnection.h"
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
    const QCommandLineOption json(u"json"_s, u"One JSON object per hit: id, category, name."_s);
    parser.addOptions({name, notes, descending, json});
    command.addPositional(u"PATH"_s, u"The library file, or a postgresql:// URI."_s, ToolCommand::Takes::Library);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    const bool byName = parser.isSet(name);
    const bool byNotes = parser.isSet(notes);
    if (!byName && !byNotes)
        return command.usageError(u"give --name KW, --notes KW or both"_s);
    if (parser.value(name).isEmpty() && parser.value(notes).isEmpty())
        return command.usageError(u"a keyword must not be empty"_s);

    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(command.positional().at(0), connection, &error))
        return command.failure(error);
    connection.keepLogAsFound();
    QSqlQuery hits(connection.database());
    QSqlQuery category(connection.database());
    hits.setForwardOnly(true);
    category.setForwardOnly(true);
    if (!hits.prepare(S::searchSnippets(byName, byNotes, connection.dialect())) ||
        !category.prepare(S::selectSnippetCategory(connection.dialect())))
        return command.failure((hits.lastError().isValid() ? hits : category).lastError().text());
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
        if (!hitName.isEmpty())
            ordered.add(hits.value(0).toLongLong(), hitName);
    }
    if (hits.lastError().isValid())
        return command.failure(hits.lastError().text());
    ordered.sort();
    QTextStream &out = ToolCommand::out();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const SnippetsByName::Snippet &hit = ordered.at(parser.isSet(descending) ? ordered.size() - 1 - i : i);
        category.bindValue(S::kIdParam, hit.id);
        const QString filedUnder = category.exec() && category.next()
                                       ? StoredText::fromBytesForReading(category.value(0).toByteArray())
                                       : QString();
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
