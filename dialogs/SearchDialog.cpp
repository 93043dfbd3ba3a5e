#include "dialogs/SearchDialog.h"

#include "ui_SearchDialog.h"

#include "app/MessageRoutine.h"
#include "app/UiYield.h"
#include "browser/SnippetTree.h"
#include "db/SnippetsByName.h"
#include "db/RecordSet.h"
#include "db/Statements.h"

using namespace Qt::Literals::StringLiterals;

SearchDialog::SearchDialog(RecordSet &records, const MessageRoutine &messages, UiYield &yield, SnippetTree &tree,
                           QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SearchDialog>())
    , m_records(records)
    , m_messages(messages)
    , m_yield(yield)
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

    // The keywords go in as typed: blanks count, and % and _ keep their wildcard meaning.
    Bindings patterns;
    if (byName)
        patterns.append({Statements::kNamePatternParam, u'%' + ui->编辑框1->text() + u'%'});
    if (byNotes)
        patterns.append({Statements::kNotesPatternParam, u'%' + ui->编辑框2->text() + u'%'});
    const bool descending = ui->单选框2->isChecked();

    TreeItemModel &items = m_tree.items();
    {
        TreeItemModel::Batch batch(items);
        UiYield::Loop loop(m_yield, [&batch] { batch.flushGrown(); });

        SnippetsByName hits;
        m_records.Open(Statements::kSnippetTable, RecordSet::Kind::Table);
        m_records.Open(Statements::searchSnippets(byName, byNotes, m_records.dialect()), RecordSet::Kind::Statement,
                       patterns);
        m_records.MoveFirst();
        items.ClearItems();
        const int root = items.AddItem(TreeItemModel::kNoItem, u"搜索结果"_s, TreeItemModel::kRootImage);
        while (!m_records.IsEof()) {
            const QString name = m_records.ReadText(Statements::kSnippetName);
            if (!name.isEmpty())
                hits.add(m_records.ReadInt(Statements::kId), name);
            m_records.MoveNext();
            loop.YieldToUi();
        }
        m_records.Close();
        hits.sort([&loop] { loop.YieldToUi(); });
        // Descending is the exact reverse of ascending, twins included.
        for (qsizetype i = 0; i < hits.size(); ++i) {
            const SnippetsByName::Snippet &hit = hits.at(descending ? hits.size() - 1 - i : i);
            items.SetItemValue(items.AddItem(root, hit.name, TreeItemModel::kSnippetImage), hit.id);
            loop.YieldToUi();
        }
    }
    m_tree.setCurrentItem(1);
}

void SearchDialog::LeaveSearchDialog()
{
    close();
}
