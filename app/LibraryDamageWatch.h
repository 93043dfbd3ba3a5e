#pragma once

#include <QObject>
#include <QString>

class BackgroundCheck;
class DbConnection;
class MessageRoutine;
class QWidget;

// For a library too large to be checked whole before its window shows: starts the whole check once
// the window is on screen and, should it find damage, tells the user and lets nothing more be
// written into the file.
class LibraryDamageWatch : public QObject
{
    Q_OBJECT

public:
    static const QString kDamagedText;

    LibraryDamageWatch(DbConnection &connection, const MessageRoutine &messages, QWidget *window);

    // True once the check has reported.
    bool isDone() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnLibraryChecked(bool intact);

    DbConnection &m_connection;
    const MessageRoutine &m_messages;
    BackgroundCheck *m_check;
};
