#include "db/DbConnection.h"

std::optional<DbConnection::FileId> DbConnection::fileIdOf(const QString &)
{
    // Windows keeps an open file from being renamed or deleted: the name always stays with it.
    return FileId{};
}
