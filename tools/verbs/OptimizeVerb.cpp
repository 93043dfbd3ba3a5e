// optimize: gives an existing library what makes its searches fast: the notes index in a file, the
// quick search's trigram index on a server; the program itself never changes a library on opening it.

#include "db/DbConnection.h"
#include "db/NotesIndex.h"
#include "db/Schema.h"
#include "tools/LibraryArgument.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

using namespace Qt::Literals::StringLiterals;

int runOptimize(const QStringList &arguments)
{
    ToolCommand command(u"optimize"_s,
                        u"Adds to a library file the index its notes search reads instead of every snippet's row; "
                        u"on a server, pg_trgm and the trigram index the quick search reads. A library that has "
                        u"them already is left as it is."_s);
    command.addPositional(u"PATH"_s, u"The library file, or a postgresql:// URI."_s, ToolCommand::Takes::Library);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    const QString path = command.positional().at(0);
    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(path, connection, &error))
        return command.failure(error);
    if (LibraryArgument::isServer(path)) {
        if (!Schema::addServerQuickSearchIndex(connection.database(), &error))
            return command.failure(u"could not make the quick search's trigram index: %1"_s.arg(error));
        ToolCommand::out() << "Optimized " << LibraryArgument::withoutSecrets(path) << " for quick searches"
                           << Qt::endl;
        return Success;
    }
    if (!NotesIndex::add(connection, &error))
        return command.failure(u"could not optimize %1: %2"_s.arg(path, error));
    ToolCommand::out() << "Optimized " << path << " for notes searches" << Qt::endl;
    return Success;
}
