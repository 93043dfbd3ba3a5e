#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The quick search's index query that every text LIKE a pattern satisfies: each run of three
// characters or more between the pattern's wildcards (% and _) must occur in the text, so all of
// the run's trigrams are asked for. The index folds case further than LIKE does, never less, so
// the query finds a superset of the texts LIKE accepts; LIKE still decides.
//
// Nothing when no run is long enough (every text may then match), or when the pattern is not
// well-formed UTF-16 (SQLite would read its lone surrogates in a way of its own).
std::optional<QString> likeTrigramQuery(QStringView pattern);
