#pragma once

#include "support/ScriptedMessages.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

class MainWindowFixture;
class QDialog;

// One change the user has prepared in its dialog and is about to make: the dialog is open, its
// boxes filled in or its row marked, and press() is the click that makes the change. The library
// holds the categories 甲 and 乙 and one snippet filed under 乙; the change adds a snippet under 甲,
// adds a category, renames 乙 or deletes 乙 with its snippet.
class PendingChange
{
public:
    enum class Kind { AddSnippet, AddCategory, RenameCategory, DeleteCategory };
    static constexpr Kind kKinds[] = {Kind::AddSnippet, Kind::AddCategory, Kind::RenameCategory, Kind::DeleteCategory};
    using Messages = QList<ScriptedMessages::Shown>;

    // Fills the fixture's library, starts the program, opens the kind's dialog and prepares the
    // change, with text as what the user enters (the new snippet's code, the new category's name,
    // the new name); work runs while the dialog is open. False when something on the way failed.
    static bool prepare(MainWindowFixture &fixture, Kind kind, const QString &text,
                        const std::function<void(PendingChange &)> &work);
    static QString describe(Kind kind);

    // The click that makes the change; the user answers Yes when asked. The messages shown.
    Messages press();
    // What the program shows when it could not make the change, and when it made it.
    Messages refusal() const;
    Messages success() const;
    // What the user sees of the change in the dialog: its boxes, its list and the marked row.
    QStringList input() const;
    // "as before", "made", or the rows when the library is in neither state. Reads the library.
    QString libraryState() const;

private:
    PendingChange(MainWindowFixture &fixture, Kind kind, const QString &text, QDialog *dialog);
    bool prepareInput();
    QStringList libraryRows() const;
    QStringList rowsOnceMade() const;

    MainWindowFixture &m_fixture;
    Kind m_kind;
    QString m_text;
    QDialog *m_dialog;
    QStringList m_rowsBefore;
};

Q_DECLARE_METATYPE(PendingChange::Kind)
