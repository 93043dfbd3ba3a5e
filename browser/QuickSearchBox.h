#pragma once

#include "db/QuickSearchEngine.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QuickSearchHits;

// The quick search over the main window: a line edit and the hits below it. Every change of the
// text starts a new search and ends the one under way; hits arrive a screenful at a time between
// the window's events, so typing never waits for a search. Up and Down move, Enter or a click
// chooses, Esc closes and gives the focus back to where it was.
class QuickSearchBox : public QFrame
{
    Q_OBJECT
public:
    // Shown over window, which it is a child of.
    QuickSearchBox(QuickSearchEngine &search, QWidget *window);
    ~QuickSearchBox() override;

    // Shows the box with its last text selected, the focus in the line edit.
    void open();
    void close();

    QLineEdit *lineEdit() const;
    QListView *hitList() const;
    // True while hits of the current text are being looked for; not while the search waits for the
    // user to scroll down to the hits listed last.
    bool isSearching() const;
    // True until every hit of the current text is listed.
    bool hasMoreHits() const;

signals:
    // The user chose a hit; typed is the text it was found for.
    void hitChosen(const QuickSearchHit &hit, const QString &typed);
    // The search of the current text has ended; hits are all in the list.
    void searchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restart();
    void step();
    void choose(const QModelIndex &index);
    void place();
    // Whether the list shows, or nearly, the last hit it holds.
    bool wantsMoreHits() const;
    void resumeIfNeeded();

    QuickSearchEngine &m_search;
    QLineEdit *m_edit;
    QListView *m_list;
    QLabel *m_status;
    QuickSearchHits *m_hits;
    std::unique_ptr<QuickSearchSteps> m_run;
    QString m_runText;
    QTimer m_steps;
    bool m_paused = false;
    QPointer<QWidget> m_focusBefore;
};
