#pragma once

#include <QList>
#include <QPlainTextEdit>

#include <functional>

// The viewer's output box. A text box turns CR LF and lone CRs into its own line breaks, so the
// text it was given is kept beside what it shows: until the user edits the box (or once every edit
// has been undone), its text is the stored field exactly, byte for byte; after an edit it is what
// the box shows. The user's edits can be undone and redone; each text given starts a new history.
// Line numbers stand in a gutter of their own beside the text: they are never part of it, so
// neither a selection nor a copy can take them along.
class OutputBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    // One number in the gutter: the line's number from 1, and where its first row stands in the
    // gutter (a line that wraps is numbered once, beside its first row).
    struct LineNumber {
        int number;
        int top;
        bool operator==(const LineNumber &) const = default;
    };

    explicit OutputBox(QWidget *parent = nullptr);

    // A long text goes into the box in parts, with betweenParts run between them, so that the
    // window can repaint meanwhile: a text box takes hundreds of milliseconds over a 5 MB text.
    void setText(const QString &text, const std::function<void()> &betweenParts = {});
    QString text() const;
    // Puts the caret at the very start and scrolls the top of the text into view.
    void moveCaretToStart();
    // Selects length characters from start of the text shown (line breaks count one) and scrolls
    // them into view.
    void selectShown(qsizetype start, qsizetype length);

    // The numbers the gutter shows for the lines in view, top to bottom.
    QList<LineNumber> visibleLineNumbers() const;
    QWidget *lineNumberGutter() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int gutterWidth() const;
    void fitGutterToLineCount();
    void followScrolling(const QRect &rect, int dy);
    void paintGutter();

    QString m_givenText;
    // While a long text goes in, the lines it will have once it is in: the gutter is as wide as
    // they need from the first part on, since widening it lays out the whole text again.
    int m_linesComing = 0;
    QWidget *m_gutter;
};
