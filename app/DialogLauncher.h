#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;

// Opens one dialog for one launcher button: created afresh from its layout on every opening,
// shown modally, destroyed when closed. A click while the dialog exists does nothing.
class DialogLauncher : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<QDialog>(QWidget *owner)>;

    DialogLauncher(QAbstractButton *button, QWidget *owner, Factory factory);

    void launch();
    QAbstractButton *button() const;

signals:
    // The dialog has been made and is about to run modally; it is gone once closed. For whoever
    // drives it from outside (tests, the benchmark, a screenshot).
    void opened(QDialog *dialog);

private:
    QAbstractButton *m_button;
    QWidget *m_owner;
    Factory m_factory;
    QPointer<QDialog> m_dialog;
};
