#pragma once

#include "db/Snippet.h"

#include <QString>

#include <array>

// The snippet's text columns, in the order the insert pattern writes them, each with the member of
// Snippet that it holds: the one list that reads, writes and copies of whole snippets go by.
struct SnippetField {
    const QString &column;
    QString Snippet::*member;
};

const std::array<SnippetField, 7> &snippetFields();
