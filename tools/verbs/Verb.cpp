/*
 * Builds the table that ties each command word to its help line and the function that runs it.
 * Each help line repeats the word with its arguments and is padded so that descriptions start at
 * column 20; import-access is too long for that and starts later. The name and the help line are
 * separate strings, so renaming a verb means changing both.
 */
#include "tools/verbs/Verb.h"

using namespace Qt::Literals::StringLiterals;

QList<Verb> allVerbs()
{
    return {
        {u"create"_s, u"create PATH         make a new library file (empty, --sample or --synthetic N)"_s, runCreate},
        {u"check"_s, u"check PATH          what would make the program refuse the file or alter text"_s, runCheck},
        {u"backup"_s, u"backup PATH DEST    a consistent copy, also while the program writes"_s, runBackup},
        {u"restore"_s, u"restore BACKUP PATH put a backup in place; the replaced library is kept"_s, runRestore},
        {u"export"_s, u"export PATH         every snippet as JSON lines or Markdown"_s, runExport},
        {u"import"_s, u"import PATH FILE    add the snippets of an export file"_s, runImport},
        {u"import-access"_s, u"import-access PATH FILE  add the snippets of an Access (Jet) library"_s,
         runImportAccess},
        {u"find"_s, u"find PATH           the search dialog's search, one hit per line"_s, runFind},
        {u"show"_s, u"show PATH ID        one stored text, exactly, on stdout"_s, runShow},
        {u"optimize"_s, u"optimize PATH       add the index that makes the notes search fast"_s, runOptimize},
    };
}
