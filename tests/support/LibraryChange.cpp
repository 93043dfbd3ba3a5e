/*
 * Describes one change to the library as a tab-separated line and reads it back, and derives a
 * snippet's texts from its name. Since the texts can be computed again in another process, a line
 * carries names only.
 */
#include "support/LibraryChange.h"

#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// In the order of Kind: toLine() uses the kind as an index here, and fromLine() turns the position
// back into a kind, so "rename-category" at 2 is Kind::RenameCategory.
const std::array<QString, 4> kKindNames{u"add-snippet"_s, u"add-category"_s, u"rename-category"_s,
                                        u"delete-category"_s};

// FNV-1a over the UTF-16 units: unlike qHash it is not seeded per process.
quint32 stableHash(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

QString LibraryChange::toLine() const
{
    QString line = kKindNames[size_t(kind)] + u'\t' + name;
    if (kind == Kind::AddSnippet || kind == Kind::RenameCategory)
        line += u'\t' + other;
    return line;
}

std::optional<LibraryChange> LibraryChange::fromLine(const QString &line)
{
    const QStringList fields = line.split(u'\t');
    const auto kindName = std::find(kKindNames.cbegin(), kKindNames.cend(), fields.value(0));
    if (kindName == kKindNames.cend())
        return std::nullopt;
    const Kind kind = Kind(kindName - kKindNames.cbegin());
    const bool hasOther = kind == Kind::AddSnippet || kind == Kind::RenameCategory;
    // The field count must fit the kind exactly, so a line cut short before its last tab is
    // refused.
    if (fields.size() != (hasOther ? 3 : 2))
        return std::nullopt;
    return LibraryChange{kind, fields.at(1), hasOther ? fields.at(2) : QString()};
}

Snippet LibraryChange::snippetTexts(const QString &name, const QString &category)
{
    const quint32 hash = stableHash(name);
    // One snippet in eight is large: its save writes many pages and its journal.
    const int lines = hash % 8 == 0 ? 2000 + int(hash % 4000) : 1 + int(hash % 40);
    QString code;
    code.reserve(lines * 48);
    for (int line = 0; line < lines; ++line)
        code += u"    Call %1 ' 第%2行\n"_s.arg(name).arg(line);
    return {.name = name,
            .category = category,
            .code = code,
            .dllDeclarations = u"Declare Function %1 Lib \"kernel32\" ()"_s.arg(name),
            .dataTypes = u"Type %1\n    值 As Long\nEnd Type"_s.arg(name),
            .constants = u"Const %1 = %2"_s.arg(name).arg(hash),
            .notes = u"备注：%1"_s.arg(name)};
}
