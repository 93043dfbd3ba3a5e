/*
 * Builds the table pairing snippet columns with members on the first call and returns that same
 * table afterwards.
 */
#include "db/SnippetFields.h"

#include "db/Statements.h"

const std::array<SnippetField, 7> &snippetFields()
{
    namespace S = Statements;
    // Entries hold references to the column names, not copies, so those strings must outlive this
    // table.
    static const std::array<SnippetField, 7> fields{{
        {S::kSnippetName, &Snippet::name},
        {S::kSnippetCategory, &Snippet::category},
        {S::kCode, &Snippet::code},
        {S::kDllDeclarations, &Snippet::dllDeclarations},
        {S::kDataTypes, &Snippet::dataTypes},
        {S::kConstants, &Snippet::constants},
        {S::kNotes, &Snippet::notes},
    }};
    return fields;
}
