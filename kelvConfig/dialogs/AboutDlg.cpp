#include "dialogs/AboutDlg.h"

#include "core/files/Settings.h"
#include "widgets/ProgramPictures.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent) {
    const IniFile settings = settingsFile();
    const QString title = settings.readString(Ini::Application, Ini::TitleKey, Ini::DefaultTitle);
    setWindowTitle(title);

    auto *titleLine = new QLabel(title, this);
    auto *version = new QLabel(QStringLiteral("Version: 1.6"), this);
    auto *copyright = new QLabel(settings.readString(Ini::Application, Ini::CopyrightKey, Ini::DefaultCopyright), this);
    titleLine->setObjectName(QStringLiteral("aboutTitle"));
    version->setObjectName(QStringLiteral("aboutVersion"));
    copyright->setObjectName(QStringLiteral("aboutCopyright"));

    auto *texts = new QVBoxLayout;
    for (QLabel *line : {titleLine, version, copyright})
        texts->addWidget(line);
    auto *row = new QHBoxLayout;
    row->addWidget(logoLabel(this), 0, Qt::AlignTop);
    row->addSpacing(16);
    row->addLayout(texts, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 50, 24, 16); // the logo sits at (40, 50)
    layout->addLayout(row);
    layout->addWidget(buttons);
}
