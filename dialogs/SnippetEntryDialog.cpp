/*
 * Takes one snippet at a time from the form and writes it through LibraryChanges, staying open so
 * that more can follow. The constructor sets up the form and its key filter, then fills the
 * category choices from the library. AddSnippet checks the required boxes, has storeSnippet write
 * the row, and empties the text only after a success. Leaving through 返回 reloads the main tree and
 * accepts, while reject leaves the tree alone and asks first when typed text would be lost.
 */
#include "dialogs/SnippetEntryDialog.h"

#include "ui_SnippetEntryDialog.h"

#include "ui/CodeFont.h"
#include "ui/EdgeLayout.h"
#include "ui/MessageRoutine.h"
#include "ui/PlainText.h"
#include "ui/UiYield.h"
#include "db/LibraryChanges.h"
#include "db/LibraryReads.h"
#include "ui/TreeRequests.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

SnippetEntryDialog::SnippetEntryDialog(RecordSet &records, const MessageRoutine &messages, UiYield &yield,
                                       TreeRequests &tree, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SnippetEntryDialog>())
    , m_records(records)
    , m_messages(messages)
    , m_yield(yield)
    , m_tree(tree)
{
    ui->setupUi(this);
    EdgeLayout::install(this);
    for (QPlainTextEdit *box : codeBoxes())
        showAsCode(box);
    // This has to follow setupUi, because findChildren sees only widgets that exist by then. A key
    // press goes to the widget with the focus, so each one that can take focus is filtered for the
    // shortcuts to work everywhere.
    for (QWidget *box : findChildren<QWidget *>()) {
        if (box->focusPolicy() != Qt::NoFocus)
            box->installEventFilter(this);
    }
    connect(ui->按钮1, &QPushButton::clicked, this, &SnippetEntryDialog::AddSnippet);
    connect(ui->按钮2, &QPushButton::clicked, this, &SnippetEntryDialog::LeaveEntryDialog);
    FillCategoryChoices();
}

SnippetEntryDialog::~SnippetEntryDialog() = default;

void SnippetEntryDialog::reject()
{
    // The question comes up only when there is text to lose, and any answer other than Yes keeps
    // the dialog open.
    if (holdsTypedText() &&
        m_messages.ShowMessage(u"放弃已输入的内容吗？"_s, MessageRoutine::kQuestionStyle) != MessageRoutine::kYesResult)
        return;
    QDialog::reject();
}

bool SnippetEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<const QKeyEvent *>(event);
    const bool control = key->modifiers().testFlag(Qt::ControlModifier);
    if (control && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // From any box, as the default button is pressed by Enter from a line box.
        ui->按钮1->click();
        return true;
    }
    // Tab is a character of code, so in a code box the control key makes it move on instead.
    const bool inCodeBox = codeBoxes().contains(qobject_cast<QPlainTextEdit *>(watched));
    if (control && inCodeBox && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        // Shift+Tab may arrive as Key_Backtab or as Key_Tab with the Shift modifier, so either
        // form counts as backwards.
        const bool backwards = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
        focusNextPrevChild(!backwards);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SnippetEntryDialog::FillCategoryChoices()
{
    ui->编辑框6->setFocus();
    ui->组合框1->clear();
    {
        // One insertion per batch instead of one per row: the list may hold thousands of names.
        QStringList names;
        // Each flush hands over the names gathered so far and leaves the list empty, so no batch
        // is inserted twice. The list is declared before the loop object because the callback
        // refers to it.
        UiYield::Loop loop(m_yield, [this, &names] { ui->组合框1->addItems(std::exchange(names, {})); });
        LibraryReads(m_records).categoryNames([&](const QString &name) {
            if (!name.isEmpty())
                names.append(name);
            loop.YieldToUi();
        });
    }
    ui->组合框1->setCurrentIndex(0);
}

void SnippetEntryDialog::AddSnippet()
{
    if (ui->编辑框6->text().isEmpty() || ui->组合框1->currentText().isEmpty()) {
        m_messages.ShowMessage(u"先填写源码名称与代码分类！"_s, MessageRoutine::kErrorStyle);
        return;
    }
    // A refused row leaves every box as it was, so the user can simply press the button again.
    if (!storeSnippet()) {
        m_messages.ShowMessage(u"失败"_s, MessageRoutine::kErrorStyle);
        return;
    }
    m_messages.ShowMessage(u"数据入库成功！"_s, MessageRoutine::kInformationStyle);
    // The chosen category stays for the next snippet. With the text gone, holdsTypedText is false
    // and Esc closes without a question.
    for (QPlainTextEdit *box : codeBoxes())
        box->clear();
    ui->编辑框5->clear();
    ui->编辑框6->clear();
}

bool SnippetEntryDialog::storeSnippet()
{
    Snippet snippet;
    snippet.name = ui->编辑框6->text();
    snippet.category = ui->组合框1->currentText();
    snippet.code = exactPlainText(ui->编辑框1);
    snippet.dllDeclarations = exactPlainText(ui->编辑框2);
    snippet.dataTypes = exactPlainText(ui->编辑框3);
    snippet.constants = exactPlainText(ui->编辑框4);
    snippet.notes = ui->编辑框5->text();
    return LibraryChanges(m_records).storeSnippet(snippet);
}

QList<QPlainTextEdit *> SnippetEntryDialog::codeBoxes() const
{
    return {ui->编辑框1, ui->编辑框2, ui->编辑框3, ui->编辑框4};
}

// The category choice does not count as typed text.
bool SnippetEntryDialog::holdsTypedText() const
{
    const QList<QPlainTextEdit *> boxes = codeBoxes();
    return !ui->编辑框6->text().isEmpty() || !ui->编辑框5->text().isEmpty() ||
           std::any_of(boxes.cbegin(), boxes.cend(),
                       [](const QPlainTextEdit *box) { return !box->document()->isEmpty(); });
}

void SnippetEntryDialog::LeaveEntryDialog()
{
    // accept does not pass through reject, so no question is asked on this way out.
    m_tree.LoadCategoryTree();
    accept();
}
