#include "archive/BackedUpDeletion.h"

#include "archive/DeletionBackup.h"
#include "db/LibraryChanges.h"
#include "db/RecordSet.h"

BackedUpDeletion::BackedUpDeletion(RecordSet &records)
    : m_records(records)
{
}

bool BackedUpDeletion::deleteSnippet(const ShownSnippet &shown)
{
    // The backup reads on the change's own connection, so it sees the rows inside its transaction.
    DeletionBackup backup(m_records.database());
    return LibraryChanges(m_records).deleteSnippet(shown, [&] { return backup.saveSnippet(shown.id); });
}

bool BackedUpDeletion::deleteCategory(const Category &shown)
{
    DeletionBackup backup(m_records.database());
    return LibraryChanges(m_records).deleteCategory(shown, [&] { return backup.saveCategory(shown.id, shown.name); });
}
