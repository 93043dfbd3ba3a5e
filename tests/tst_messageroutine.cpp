/*
 * Exercises MessageRoutine along two paths: a real QMessageBox, and a function given to the
 * constructor that answers instead. ShowMessage does not return while its box is open, so the
 * real-box tests queue a zero-delay timer first; its callback runs in the event loop that the open
 * box keeps going, and closes the box from there. What pressWhenShown saw stays in the members for
 * realBox to compare once the call has returned.
 */
#include "ui/MessageRoutine.h"
#include "support/Patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The real message box: what it shows for each style, and what each of its buttons answers.
class TestMessageRoutine : public QObject
{
    Q_OBJECT

private slots:
    void realBox_data();
    void realBox();
    void responderTakesThePlaceOfTheBox();
    void escapeAnswersLikeTheWindowsBox_data();
    void escapeAnswersLikeTheWindowsBox();

private:
    // Presses the button captioned `caption` on the next message box that opens, once it has
    // recorded what that box showed.
    void pressWhenShown(const QString &caption);

    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
    QStringList m_buttons;
    QString m_title;
    QString m_text;
};

void TestMessageRoutine::pressWhenShown(const QString &caption)
{
    QTimer::singleShot(0, this, [this, caption] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Null both when no modal widget is up yet and when it is not a message box; queueing
        // another timer lets the event loop go on and open it.
        if (!box) {
            pressWhenShown(caption);
            return;
        }
        m_icon = box->icon();
        m_title = box->windowTitle();
        m_text = box->text();
        // One test object serves all data rows, so captions from the row before would otherwise
        // pile up.
        m_buttons.clear();
        // Stays null when no caption matches; the box is then closed anyway, so that ShowMessage
        // returns and the caption comparison fails instead of the test hanging.
        QAbstractButton *target = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            m_buttons.append(button->text());
            if (button->text() == caption)
                target = button;
        }
        if (target)
            target->click();
        else
            box->done(0);
    });
}

void TestMessageRoutine::realBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("result");

    const QStringList ok{u"确定"_s};
    const QStringList yesNo{u"是(&Y)"_s, u"否(&N)"_s};
    // Styles add an icon to a button set: 68 is 64 + 4, the information icon with Yes and No.
    // Results are one below the Windows button IDs, so Yes, 6 there, is 5 here.
    QTest::newRow("error, OK") << 16 << u"确定"_s << int(QMessageBox::Critical) << ok << 0;
    QTest::newRow("information, OK") << 64 << u"确定"_s << int(QMessageBox::Information) << ok << 0;
    QTest::newRow("question, Yes") << 68 << u"是(&Y)"_s << int(QMessageBox::Information) << yesNo << 5;
    QTest::newRow("question, No") << 68 << u"否(&N)"_s << int(QMessageBox::Information) << yesNo << 6;
    QTest::newRow("OK and Cancel, Cancel")
        << 1 << u"取消"_s << int(QMessageBox::NoIcon) << QStringList{u"确定"_s, u"取消"_s} << 1;
    QTest::newRow("exclamation, retry") << 0x35 << u"重试(&R)"_s << int(QMessageBox::Warning)
                                        << QStringList{u"重试(&R)"_s, u"取消"_s} << 3;
}

void TestMessageRoutine::realBox()
{
    QFETCH(int, style);
    QFETCH(QString, press);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, result);

    const MessageRoutine routine;
    pressWhenShown(press);
    QCOMPARE(routine.ShowMessage(u"<b>文本</b>"_s, style), result);
    QCOMPARE(int(m_icon), icon);
    QCOMPARE(m_buttons, buttons);
    QCOMPARE(m_title, u"提示"_s);
    // Texts are shown as they stand, markup included.
    QCOMPARE(m_text, u"<b>文本</b>"_s);
}

void TestMessageRoutine::responderTakesThePlaceOfTheBox()
{
    QList<std::tuple<QString, int, QString>> seen;
    const MessageRoutine routine([&seen](const QString &text, int style, const QString &title) {
        seen.append({text, style, title});
        return 5;
    });
    // The 5 comes back although style 64 offers OK alone: the responder's answer is passed on
    // unchanged.
    QCOMPARE(routine.ShowMessage(u"开发中！"_s), 5);
    QCOMPARE(routine.ShowMessage(u"问"_s, 68, u"别的标题"_s), 5);
    QCOMPARE(seen.size(), 2);
    // Style 64 and this title are the defaults for arguments left out.
    QCOMPARE(seen.at(0), std::make_tuple(u"开发中！"_s, 64, u"提示"_s));
    QCOMPARE(seen.at(1), std::make_tuple(u"问"_s, 68, u"别的标题"_s));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMessageRoutine::escapeAnswersLikeTheWindowsBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("result");
    QTest::newRow("OK alone") << 64 << 0;
    // Escape gives the same number as pressing No.
    QTest::newRow("Yes and No") << 68 << 6;
    QTest::newRow("OK and Cancel") << 1 << 1;
}

void TestMessageRoutine::escapeAnswersLikeTheWindowsBox()
{
    QFETCH(int, style);
    QFETCH(int, result);
    QTimer::singleShot(0, this, [] {
        // On timeout the macro returns from the lambda, so no key is sent to a null widget.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), kPatienceMs);
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    QCOMPARE(MessageRoutine().ShowMessage(u"x"_s, style), result);
}

QTEST_MAIN(TestMessageRoutine)
#include "tst_messageroutine.moc"
