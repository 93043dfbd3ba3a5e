#pragma once

#include <QString>
#include <QStringList>

// The seven texts of one snippet row, in the order the entry dialog writes them.
struct SnippetTexts {
    QString name, category, code, dllDeclarations, dataTypes, constants, notes;

    QStringList columns() const { return {name, category, code, dllDeclarations, dataTypes, constants, notes}; }
    bool operator==(const SnippetTexts &) const = default;
};
