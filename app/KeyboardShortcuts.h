#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAbstractButton;
class QWidget;

// A key that presses a button, as a click on it would, and that the button's tooltip names.
struct KeyboardShortcut {
    QAbstractButton *button;
    QKeySequence keys;
    // Where the key counts: the whole window when none, else only while this control has the focus.
    QWidget *scope = nullptr;
    // What the tooltip says the button does; its caption when empty.
    QString action = {};
};

// Binds each key in window and writes the tooltips: "新增代码 (Ctrl+N)".
void bindShortcuts(QWidget *window, const QList<KeyboardShortcut> &shortcuts);
