#pragma once

#include <QString>

#include <optional>

// What the user searches for: a keyword in the snippets' names, in their notes, or both (a snippet
// must then match both). A keyword is matched as typed: blanks count, and % and _ keep their
// wildcard meaning.
struct SnippetSearch {
    std::optional<QString> nameKeyword;
    std::optional<QString> notesKeyword;
};
