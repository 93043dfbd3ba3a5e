#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

// One hit of the quick search: the snippet, the first of its fields (name, category, then the
// five texts in the order of snippetFields()) holding one of the words, and the line of that field
// around the first place of a word.
struct QuickSearchHit {
    qint64 id = 0;
    QString name;
    QString category;
    int field = 0;
    QString context;
    qsizetype markStart = 0;
    qsizetype markLength = 0;
};

// One search, for one text typed: the hits in their final order (by field group, then in the
// tree's order of names), handed over a few at a time, so that a newer keystroke can end it by
// dropping it.
class QuickSearchSteps
{
public:
    enum class Progress {
        // Nothing to hand over yet; try again once the engine's ready() came.
        Waiting,
        More,
        Done,
        // The library changed since the run began: start a new one.
        Stale,
        // The library could not be read (the cause is in the log); the hits handed over are not all.
        Failed,
    };
    virtual ~QuickSearchSteps() = default;
    // Works for about budgetMs (a negative budget: until done), calling onHit for every hit found.
    virtual Progress step(qint64 budgetMs, const std::function<void(const QuickSearchHit &hit)> &onHit) = 0;
};

// What the quick search box searches: a library file, or a library on a server. Lives on the
// thread that uses it.
class QuickSearchEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Begins a search; the run must end before this object.
    virtual std::unique_ptr<QuickSearchSteps> begin(QStringView typed) = 0;
    // Gets ready for the first keystroke, where there is anything to get ready.
    virtual void prepare() = 0;

signals:
    // Waiting runs can go on.
    void ready();
};
