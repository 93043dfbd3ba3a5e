#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QThread;

// The whole check of a large library, on a thread and a read-only connection of its own, so that
// the window is usable meanwhile. Reports once, unless it is stopped first.
class BackgroundCheck : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundCheck(QString path, QObject *parent = nullptr);
    // Stops a check under way and waits for its thread.
    ~BackgroundCheck() override;
    BackgroundCheck(const BackgroundCheck &) = delete;
    BackgroundCheck &operator=(const BackgroundCheck &) = delete;

    // Harmless when it runs or ran already.
    void start();
    // True once the check has reported.
    bool isDone() const;

signals:
    // On this object's thread. intact is false when SQLite found damage or could not read the file.
    void finished(bool intact);
    // On this object's thread: true when another process's lock kept the check out of the file
    // (the check tries again), false once the check reads it after all.
    void keptOut(bool keptOut);

private:
    struct Shared;

    QString m_path;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    bool m_done = false;
};
