/*
 * Searches while the user types: a change of the text drops the run under way, and restart()
 * begins another. step() works on it in short slices and starts the m_steps timer for the next, so
 * that keystrokes and painting get their turn in between. A run that is not paused goes on by that
 * timer or, when the engine was not ready, by its ready signal; a paused run goes on when the list
 * is scrolled. The keyboard focus stays in the text field, whose event filter moves through the
 * hits, chooses and closes.
 */
#include "browser/QuickSearchBox.h"

#include "browser/QuickSearchHitDelegate.h"
#include "browser/QuickSearchHits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long one step of a search may hold the window: well under a frame at 60 Hz plus a keystroke.
constexpr qint64 kStepMs = 8;
constexpr int kVisibleHits = 9;
// The search pauses once this many hits are listed beyond what the list shows, and goes on when
// the user scrolls towards them: a word in half the snippets costs no more than a rare one.
constexpr int kHitsAhead = 3 * kVisibleHits;

} // namespace

QuickSearchBox::QuickSearchBox(QuickSearchEngine &search, QWidget *window)
    : QFrame(window)
    , m_search(search)
    , m_edit(new QLineEdit(this))
    , m_list(new QListView(this))
    , m_status(new QLabel(this))
    , m_hits(new QuickSearchHits(this))
{
    setObjectName(u"快速搜索"_s);
    setAccessibleName(u"快速搜索"_s);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_edit->setObjectName(u"快速搜索_文字"_s);
    m_edit->setAccessibleName(u"要找的文字"_s);
    m_edit->setAccessibleDescription(u"名称、分类和五项内容中都会查找，空格分开的每个词都须出现"_s);
    m_edit->setPlaceholderText(u"输入名称、分类、代码或备注中的文字"_s);
    m_edit->setClearButtonEnabled(true);
    m_list->setObjectName(u"快速搜索_结果"_s);
    m_list->setAccessibleName(u"找到的源码"_s);
    m_list->setModel(m_hits);
    m_list->setItemDelegate(new QuickSearchHitDelegate(m_list));
    // Lets the view take one row's size for all of them instead of measuring each hit.
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_status->setObjectName(u"快速搜索_状态"_s);
    m_status->setAccessibleName(u"搜索状态"_s);
    m_status->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(m_edit);
    layout->addWidget(m_status);
    layout->addWidget(m_list);

    // Each timeout runs one step, and step() alone decides whether another follows. The interval
    // of 0 lets events already waiting be handled first.
    m_steps.setSingleShot(true);
    m_steps.setInterval(0);
    connect(&m_steps, &QTimer::timeout, this, &QuickSearchBox::step);
    connect(m_edit, &QLineEdit::textChanged, this, &QuickSearchBox::restart);
    connect(m_list, &QListView::clicked, this, &QuickSearchBox::choose);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &QuickSearchBox::resumeIfNeeded);
    connect(&m_search, &QuickSearchEngine::ready, this, [this] {
        // A waiting run goes on; a run under way keeps its slower path, and the next keystroke
        // uses what has become ready.
        if (m_run && !m_paused && !m_steps.isActive())
            m_steps.start();
    });
    m_edit->installEventFilter(this);
    hide();
}

QuickSearchBox::~QuickSearchBox() = default;

QLineEdit *QuickSearchBox::lineEdit() const
{
    return m_edit;
}

QListView *QuickSearchBox::hitList() const
{
    return m_list;
}

bool QuickSearchBox::isSearching() const
{
    // A run that waits for the engine counts as searching, a paused one does not.
    return m_run != nullptr && !m_paused;
}

bool QuickSearchBox::hasMoreHits() const
{
    return m_run != nullptr;
}

bool QuickSearchBox::wantsMoreHits() const
{
    // With 40 hits listed and row 8 the last in view, 32 lie ahead and the run may pause; once row
    // 14 is the last, 26 are left, fewer than kHitsAhead, and more are wanted. If no row reaches
    // the bottom edge, the index is invalid with row -1; the list is then not full and more hits
    // are wanted.
    const int shownUpTo = m_list->indexAt(m_list->viewport()->rect().bottomLeft()).row();
    const int last = shownUpTo < 0 ? m_hits->rowCount() : shownUpTo;
    return m_hits->rowCount() - last < kHitsAhead;
}

void QuickSearchBox::resumeIfNeeded()
{
    if (m_run && m_paused && wantsMoreHits()) {
        m_paused = false;
        m_steps.start();
    }
}

void QuickSearchBox::place()
{
    const QWidget *window = parentWidget();
    // Three fifths of the window, at least 420, but never more than the window less 40: a window
    // 1000 wide gives 600, one of 600 gives 420, one of 400 gives 360.
    const int width = std::min(window->width() - 40, std::max(420, window->width() * 3 / 5));
    const int rowHeight = fontMetrics().height() * 2 + 4;
    // The list's height is fixed before adjustSize(), which takes the box's height from its
    // layout.
    m_list->setFixedHeight(rowHeight * kVisibleHits + 2 * m_list->frameWidth());
    setFixedWidth(width);
    adjustSize();
    move((window->width() - width) / 2, 24);
}

void QuickSearchBox::open()
{
    // Only when the box was hidden: opening it again while it is shown would record its own text
    // field as the place to return to.
    if (!isVisible())
        m_focusBefore = QApplication::focusWidget();
    m_search.prepare();
    place();
    show();
    raise();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
    if (!m_edit->text().isEmpty() && !m_run && m_runText != m_edit->text())
        restart();
}

// Drops the run but leaves the text and the hits listed so far. A run dropped here emits no
// searchFinished().
void QuickSearchBox::close()
{
    m_steps.stop();
    m_run.reset();
    m_paused = false;
    hide();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
}

void QuickSearchBox::restart()
{
    m_steps.stop();
    m_run.reset();
    m_paused = false;
    m_hits->clear();
    m_runText = m_edit->text();
    m_status->hide();
    // Blank text starts no run, yet searchFinished() is still emitted, so a listener gets its
    // answer for this text too.
    if (m_runText.trimmed().isEmpty()) {
        emit searchFinished();
        return;
    }
    m_run = m_search.begin(m_runText);
    // The first step runs within the keystroke itself, so quick hits are listed without waiting
    // for the timer.
    step();
}

void QuickSearchBox::step()
{
    if (!m_run)
        return;
    // Collected first and appended together, so the model and the view change at most once per
    // step.
    std::vector<QuickSearchHit> found;
    const QuickSearchSteps::Progress progress =
        m_run->step(kStepMs, [&found](const QuickSearchHit &hit) { found.push_back(hit); });
    if (progress == QuickSearchSteps::Progress::Stale) {
        // Another program changed the library meanwhile: what was listed may no longer hold.
        restart();
        // The hits of this step are dropped, and restart() has already gone on with a new run, to
        // which the old progress must not be applied.
        return;
    }
    // Read before the append. Only the first hits set the current row; later ones leave it where
    // the user has moved it.
    const bool first = m_hits->rowCount() == 0;
    if (!found.empty()) {
        m_hits->append(std::move(found));
        // Laid out now: the view's own delayed layout would wait behind the next step.
        m_list->doItemsLayout();
        if (first)
            m_list->setCurrentIndex(m_hits->index(0));
    }
    switch (progress) {
    // The timer is not started here: the ready signal does that, so waiting costs no idle steps.
    case QuickSearchSteps::Progress::Waiting:
        // Hits listed already stay without a word over them while the next arrive.
        m_status->setText(u"正在读取源码列表……"_s);
        m_status->setVisible(m_hits->rowCount() == 0);
        break;
    case QuickSearchSteps::Progress::More:
        m_status->hide();
        // Asked after the new rows are laid out, since the answer depends on which row is in view.
        // Once paused, the run is kept for resumeIfNeeded().
        m_paused = !wantsMoreHits();
        if (!m_paused)
            m_steps.start();
        break;
    case QuickSearchSteps::Progress::Done:
    case QuickSearchSteps::Progress::Stale:
        // The run is gone before the signal, so a slot that asks isSearching() or hasMoreHits()
        // gets false.
        m_run.reset();
        m_status->setText(u"没有找到。"_s);
        m_status->setVisible(m_hits->rowCount() == 0);
        emit searchFinished();
        break;
    // The hits found before the failure stay listed beneath the message.
    case QuickSearchSteps::Progress::Failed:
        m_run.reset();
        m_status->setText(u"无法读取源码库，找到的可能不全。"_s);
        m_status->show();
        emit searchFinished();
        break;
    }
}

void QuickSearchBox::choose(const QModelIndex &index)
{
    // Enter without a current hit ends here and leaves the box open.
    if (!index.isValid())
        return;
    // The hit and the text are copied before the box closes. Closing comes before the signal, so
    // the focus is back in its old place when the receiver acts and may move it on.
    const QuickSearchHit hit = m_hits->hit(index.row());
    const QString typed = m_runText;
    close();
    emit hitChosen(hit, typed);
}

bool QuickSearchBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int rows = m_hits->rowCount();
        const int current = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            // Besides having nowhere to go, an empty list would give std::clamp an upper bound of
            // -1, below its lower one.
            if (rows == 0)
                return true;
            const int by = (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) ? kVisibleHits : 1;
            const bool down = key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown;
            // With 20 hits, Page Down goes from row 0 to 9, 18 and then 19, the last. Without a
            // current row either direction starts at row 0. As the view scrolls to the new row, a
            // paused search can resume.
            const int next = std::clamp(current < 0 ? 0 : current + (down ? by : -by), 0, rows - 1);
            m_list->setCurrentIndex(m_hits->index(next));
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter: choose(m_list->currentIndex()); return true;
        case Qt::Key_Escape: close(); return true;
        default: break;
        }
    }
    // Other keys, letters among them, go on to the text field.
    return QFrame::eventFilter(watched, event);
}
