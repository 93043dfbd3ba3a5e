#pragma once

#include "db/Snippet.h"
#include "db/SnippetFields.h"

#include <QStringList>

// The seven texts of a snippet, in the order the entry dialog writes them and a row lists them.
inline QStringList textsOf(const Snippet &snippet)
{
    QStringList texts;
    for (const SnippetField &field : snippetFields())
        texts.append(snippet.*field.member);
    return texts;
}
