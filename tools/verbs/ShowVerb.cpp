// show: one stored text of a snippet on stdout, exactly, ready for a pipe.

#include "db/DbConnection.h"
#include "db/Statements.h"
#include "tools/LibraryArgument.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;
namespace S = Statements;

int runShow(const QStringList &arguments)
{
    ToolCommand command(u"show"_s, u"Writes one text of the snippet ID to stdout as stored, byte for byte "
                                   u"(UTF-8 unless another tool stored other bytes), nothing added: no line "
                                   u"break at the end unless the text has one."_s);
    const QCommandLineOption field(u"field"_s, u"code (the default), dll, types, constants or notes."_s, u"FIELD"_s,
                                   u"code"_s);
    command.parser().addOption(field);
    command.addPositional(u"PATH"_s, u"The library file, or a postgresql:// URI."_s, ToolCommand::Takes::Library);
    command.addPositional(u"ID"_s, u"The snippet's ID, as find lists it."_s, ToolCommand::Takes::Text);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    // Pairs each word --field accepts with its column. A column name cannot be bound as a
    // parameter, so the statement is built from this fixed list and the typed word never becomes
    // part of the SQL.
    const QList<std::pair<QString, QString>> columns{{u"code"_s, S::kCode},
                                                     {u"dll"_s, S::kDllDeclarations},
                                                     {u"types"_s, S::kDataTypes},
                                                     {u"constants"_s, S::kConstants},
                                                     {u"notes"_s, S::kNotes}};
    QString column;
    for (const auto &[name, stored] : columns) {
        if (name == command.parser().value(field))
            column = stored;
    }
    // No pair matched. This and the ID are checked before the library is opened, so a typing error
    // costs no connection.
    if (column.isEmpty())
        return command.usageError(u"--field takes code, dll, types, constants or notes"_s);
    bool isNumber = false;
    // "12x" is refused here. A negative number parses and goes on to the query like any other ID.
    const qint64 id = command.positional().at(1).toLongLong(&isNumber);
    if (!isNumber)
        return command.usageError(u"ID must be a whole number"_s);

    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(command.positional().at(0), connection, &error))
        return command.failure(error);
    connection.keepLogAsFound();
    QSqlQuery query(connection.database());
    // One row is read once, so the driver need not keep rows for going back; this has to be set
    // before the query runs.
    query.setForwardOnly(true);
    if (!query.prepare(S::selectStoredFieldById(column, connection.dialect())))
        return command.failure(query.lastError().text());
    query.bindValue(S::kIdParam, id);
    if (!query.exec())
        return command.failure(query.lastError().text());
    // next() is false both when reading fails and when there is no row; only the query's last
    // error tells the two apart.
    if (!query.next())
        return command.failure(query.lastError().isValid() ? query.lastError().text()
                                                           : u"no snippet has the ID %1"_s.arg(id));
    // Taken as bytes, with no trimming or line break added. A NULL gives an empty array, so
    // nothing is written and the command still succeeds.
    const QByteArray text = query.value(0).toByteArray();
    QFile out;
    // The steps run in this order and stop at the first failure. A short write counts as one, and
    // the flush brings out errors, such as a full disk, that buffering would hide until after
    // Success was returned.
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(text) != text.size() || !out.flush())
        return command.failure(u"cannot write to stdout: %1"_s.arg(out.errorString()));
    return Success;
}
