#include "dialogs/SearchDialog.h"

#include "ui_SearchDialog.h"

#include "ui/EdgeLayout.h"
#include "ui/MessageRoutine.h"
#include "ui/TreeRequests.h"

#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

SearchDialog::SearchDialog(const MessageRoutine &messages, TreeRequests &tree, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SearchDialog>())
    , m_messages(messages)
    , m_tree(tree)
{
    ui->setupUi(this);
    EdgeLayout::install(this);

    for (QWidget *control : {static_cast<QWidget *>(ui->编辑框1), static_cast<QWidget *>(ui->编辑框2),
                             static_cast<QWidget *>(ui->选择框1), static_cast<QWidget *>(ui->选择框2)})
        control->installEventFilter(this);
    connect(ui->选择框1, &QCheckBox::clicked, this, [this] { ToggleKeywordBox(ui->选择框1, ui->编辑框1); });
    connect(ui->选择框2, &QCheckBox::clicked, this, [this] { ToggleKeywordBox(ui->选择框2, ui->编辑框2); });
    connect(ui->按钮1, &QPushButton::clicked, this, &SearchDialog::RunSearch);
    connect(ui->按钮2, &QPushButton::clicked, this, &SearchDialog::LeaveSearchDialog);
    OnSearchDialogCreated();
}

SearchDialog::~SearchDialog() = default;

// A keyword box stays disabled until its type is ticked, so a user who goes for the box first
// would find it dead: a click on it ticks the type (as a click on the check box does) and puts
// the caret in it, and what is typed on an unticked check box ticks it and goes into its box.
bool SearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    const auto [checkBox, keywordBox] = pairOf(watched);
    if (!checkBox || checkBox->isChecked())
        return QDialog::eventFilter(watched, event);
    if (watched == keywordBox && event->type() == QEvent::MouseButtonPress) {
        checkBox->click();
        keywordBox->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (watched == checkBox && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const QString text = key->text();
        const bool typesText = !text.isEmpty() && text.at(0).isPrint() && text != u" "_s &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!typesText)
            return QDialog::eventFilter(watched, event);
        checkBox->click();
        keywordBox->setFocus(Qt::OtherFocusReason);
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text);
        QCoreApplication::sendEvent(keywordBox, &typed);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SearchDialog::OnSearchDialogCreated()
{
    ui->编辑框1->setEnabled(false);
    ui->编辑框2->setEnabled(false);
}

void SearchDialog::ToggleKeywordBox(const QCheckBox *typeBox, QLineEdit *keywordBox)
{
    keywordBox->setEnabled(typeBox->isChecked());
    // Checking a type again always starts from an empty keyword, and an unchecked type holds none.
    keywordBox->clear();
}

void SearchDialog::RunSearch()
{
    const bool byName = ui->选择框1->isChecked();
    const bool byNotes = ui->选择框2->isChecked();
    if (!byName && !byNotes) {
        m_messages.ShowMessage(u"请选择要搜索的类型！"_s, MessageRoutine::kErrorStyle);
        return;
    }
    if (ui->编辑框1->text().isEmpty() && ui->编辑框2->text().isEmpty()) {
        m_messages.ShowMessage(u"请输入要搜索的关键词！"_s, MessageRoutine::kErrorStyle);
        ui->编辑框1->setFocus();
        return;
    }

    SnippetSearch search;
    if (byName)
        search.nameKeyword = ui->编辑框1->text();
    if (byNotes)
        search.notesKeyword = ui->编辑框2->text();
    m_tree.ShowSearchHits(search, ui->单选框2->isChecked() ? TreeRequests::HitOrder::Descending
                                                           : TreeRequests::HitOrder::Ascending);
}

void SearchDialog::LeaveSearchDialog()
{
    close();
}

SearchDialog::KeywordPair SearchDialog::pairOf(const QObject *control) const
{
    if (control == ui->编辑框1 || control == ui->选择框1)
        return {ui->选择框1, ui->编辑框1};
    if (control == ui->编辑框2 || control == ui->选择框2)
        return {ui->选择框2, ui->编辑框2};
    return {};
}
