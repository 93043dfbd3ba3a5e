#pragma once

#include "db/Category.h"
#include "db/ShownSnippet.h"

class RecordSet;

// The one way the program deletes: the rows about to go are saved to a deletion backup and deleted
// in one write transaction, so that no row another client files or changes in between is deleted
// unsaved, and nothing is saved for a delete that cannot run (a damaged or read-only library).
class BackedUpDeletion
{
public:
    explicit BackedUpDeletion(RecordSet &records);

    // The snippet as shown; one already gone counts as deleted and needs no backup.
    bool deleteSnippet(const ShownSnippet &shown);
    // The category as shown, with every snippet filed under its name.
    bool deleteCategory(const Category &shown);

private:
    RecordSet &m_records;
};
