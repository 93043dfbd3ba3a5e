#include "dialogs/SearchDialog.h"

#include "ui_SearchDialog.h"

#include "ui/MessageRoutine.h"
#include "ui/TreeRequests.h"

using namespace Qt::Literals::StringLiterals;

SearchDialog::SearchDialog(const MessageRoutine &messages, TreeRequests &tree, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SearchDialog>())
    , m_messages(messages)
    , m_tree(tree)
{
    ui->setupUi(this);
    setFixedSize(size());

    connect(ui->选择框1, &QCheckBox::clicked, this, [this] { ToggleKeywordBox(ui->选择框1, ui->编辑框1); });
    connect(ui->选择框2, &QCheckBox::clicked, this, [this] { ToggleKeywordBox(ui->选择框2, ui->编辑框2); });
    connect(ui->按钮1, &QPushButton::clicked, this, &SearchDialog::RunSearch);
    connect(ui->按钮2, &QPushButton::clicked, this, &SearchDialog::LeaveSearchDialog);
    OnSearchDialogCreated();
}

SearchDialog::~SearchDialog() = default;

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
