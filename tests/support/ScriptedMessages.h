#pragma once

#include "ui/MessageRoutine.h"

#include <QList>
#include <QString>

// Stands in for the user at the program's message boxes: records every box the program asked
// for and answers from a queue (OK when the queue is empty).
class ScriptedMessages
{
public:
    struct Shown {
        QString text;
        int style;
        QString title;
        bool operator==(const Shown &) const = default;
    };

    ScriptedMessages();

    // The routine to hand to the program.
    const MessageRoutine &routine() const;
    void answerNext(int result);
    QList<Shown> takeShown();
    const QList<Shown> &shown() const;

private:
    QList<Shown> m_shown;
    QList<int> m_answers;
    MessageRoutine m_routine;
};

// Lets QCOMPARE print a message box that differs from the expected one.
char *toString(const ScriptedMessages::Shown &shown);
