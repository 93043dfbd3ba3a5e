#include "dialogs/AboutDialog.h"

#include "ui_AboutDialog.h"

#include "ui/EdgeLayout.h"

#include <QFont>

using namespace Qt::Literals::StringLiterals;

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AboutDialog>())
{
    ui->setupUi(this);
    EdgeLayout::install(this);
    move(50, 50);
    useBannerTypeface();
    connect(ui->按钮, &QPushButton::clicked, this, &QDialog::accept);
    OnAboutDialogCreated();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::OnAboutDialogCreated()
{
    ui->标签1->setText(u"软件版本：v" VANTREL_VERSION ""_s);
}

void AboutDialog::useBannerTypeface()
{
    // The banner is drawn in an official-script face. Where that is not installed, a serif Latin
    // face draws the name: the brush-style Chinese faces that would stand in draw Latin letters
    // poorly (in the kai face an l reads as a 1).
    QFont font = ui->标签_图片->font();
    font.setFamilies({u"隶书"_s, u"LiSu"_s, u"STLiti"_s, u"DejaVu Serif"_s, u"Liberation Serif"_s, u"Times New Roman"_s,
                      u"Georgia"_s, u"serif"_s});
    ui->标签_图片->setFont(font);
}
