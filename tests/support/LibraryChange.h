#pragma once

#include "support/SnippetTexts.h"

#include <QString>

#include <optional>

// One change a user makes to the library through the program's dialogs, as the test helper reports
// it on its output: one line of tab-separated fields. The names it carries hold no tab and no line
// break.
struct LibraryChange {
    enum class Kind { AddSnippet, AddCategory, RenameCategory, DeleteCategory };

    Kind kind = Kind::AddCategory;
    // The snippet or category the change is about.
    QString name;
    // The snippet's category, or the category's new name.
    QString other;

    QString toLine() const;
    static std::optional<LibraryChange> fromLine(const QString &line);

    // The texts a snippet of this name is filed with, the same in every process: sizes vary with
    // the name, from a few lines to some hundred kilobytes, so that some saves take a while.
    static Snippet snippetTexts(const QString &name, const QString &category);

    bool operator==(const LibraryChange &) const = default;
};
