#pragma once

#include <QString>

// One snippet as an export file carries it: the name, the category text and the five texts.
struct SnippetRecord {
    QString name;
    QString category;
    QString code;
    QString dllDeclarations;
    QString dataTypes;
    QString constants;
    QString notes;

    bool operator==(const SnippetRecord &) const = default;
};
