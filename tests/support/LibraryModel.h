#pragma once

#include "support/LibraryChange.h"
#include "support/SnippetTexts.h"

#include <QMap>
#include <QString>
#include <QStringList>

class TestLibrary;

// What the library must hold after a run of changes, built by replaying the changes the program
// acknowledged: the categories in the order they were added, and every snippet with all seven of
// its texts. Snippet names are taken to be unique, as the changes the test helper makes are.
class LibraryModel
{
public:
    void apply(const LibraryChange &change);
    // The same picture of what the file holds now.
    static LibraryModel read(TestLibrary &library);

    QStringList categories() const;
    // The names of the snippets filed under category, by name.
    QStringList snippetsOf(const QString &category) const;
    int snippetCount() const;

    bool operator==(const LibraryModel &) const = default;
    // Where two pictures part, in a few lines (the texts themselves can be large).
    QString differenceFrom(const LibraryModel &other) const;

private:
    QStringList m_categories;
    QMap<QString, Snippet> m_snippets;
};
