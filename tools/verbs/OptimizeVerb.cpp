// optimize: gives an existing library what makes its notes search fast; the program itself never
// changes a file on opening it.

#include "db/DbConnection.h"
#include "db/NotesIndex.h"
#include "tools/LibraryArgument.h"
#include "tools/ToolCommand.h"
#include "tools/verbs/Verb.h"

using namespace Qt::Literals::StringLiterals;

int runOptimize(const QStringList &arguments)
{
    ToolCommand command(u"optimize"_s, u"Adds to the library the index its notes search reads instead of every "
                                       u"snippet's row. A library that has it already is left as it is."_s);
    command.addPositional(u"PATH"_s, u"The library file."_s);
    command.setOnServer(u"the search needs no index of its own"_s);
    if (const std::optional<int> status = command.parse(arguments))
        return *status;
    const QString path = command.positional().at(0);
    DbConnection connection;
    QString error;
    if (!LibraryArgument::open(path, connection, &error))
        return command.failure(error);
    if (!NotesIndex::add(connection, &error))
        return command.failure(u"could not optimize %1: %2"_s.arg(path, error));
    ToolCommand::out() << "Optimized " << path << " for notes searches" << Qt::endl;
    return Success;
}
