/*
 * Gives each listed button a QShortcut that clicks it and a tooltip that names the key.
 */
#include "app/KeyboardShortcuts.h"

#include <QAbstractButton>
#include <QShortcut>

using namespace Qt::Literals::StringLiterals;

void bindShortcuts(QWidget *window, const QList<KeyboardShortcut> &shortcuts)
{
    for (const KeyboardShortcut &shortcut : shortcuts) {
        auto *key = new QShortcut(shortcut.keys, shortcut.scope ? shortcut.scope : window);
        key->setContext(shortcut.scope ? Qt::WidgetShortcut : Qt::WindowShortcut);
        QAbstractButton *button = shortcut.button;
        // click() does nothing on a disabled button, so the key obeys the button's state.
        QObject::connect(key, &QShortcut::activated, button, &QAbstractButton::click);
        const QString action = shortcut.action.isEmpty() ? button->text() : shortcut.action;
        // This replaces the tooltip, so of two keys bound to one button the later is named.
        button->setToolTip(u"%1 (%2)"_s.arg(action, shortcut.keys.toString(QKeySequence::NativeText)));
    }
}
