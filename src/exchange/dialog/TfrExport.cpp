#include "TfrExport.h"

#include "CamletExchange.h"
#include "CamletLogins.h"
#include "ErrorBox.h"
#include "ExchangeTexts.h"
#include "FileChooser.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
constexpr CamletExchange::Format Types[] = {CamletExchange::Format::Text, CamletExchange::Format::Csv,
                                            CamletExchange::Format::Addresses};
}

void ExportUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frExport"));
    dialog->setWindowTitle(ExchangeTexts::exportTitle());

    lFile = new QLabel(ExchangeTexts::fileLabel(), dialog);
    FileName = new QLineEdit(dialog);
    FileName->setObjectName(QStringLiteral("FileName"));
    FileName->setMinimumWidth(300);
    lFile->setBuddy(FileName);
    bBrowse = new QPushButton(QStringLiteral("..."), dialog);
    bBrowse->setObjectName(QStringLiteral("bBrowse"));
    bBrowse->setAutoDefault(false);
    FileType = new QComboBox(dialog);
    FileType->setObjectName(QStringLiteral("FileType"));
    FileType->addItems(ExchangeTexts::fileFilters().split(QStringLiteral(";;")));
    ScopeCategory = new QRadioButton(dialog);
    ScopeCategory->setObjectName(QStringLiteral("ScopeCategory"));
    ScopeSelected = new QRadioButton(ExchangeTexts::scopeSelected(), dialog);
    ScopeSelected->setObjectName(QStringLiteral("ScopeSelected"));
    ScopeAll = new QRadioButton(ExchangeTexts::scopeAll(), dialog);
    ScopeAll->setObjectName(QStringLiteral("ScopeAll"));
    bOK = new QPushButton(QStringLiteral("OK"), dialog);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    bCancel->setObjectName(QStringLiteral("bCancel"));

    auto *grid = new QGridLayout;
    grid->addWidget(lFile, 0, 0);
    grid->addWidget(FileName, 0, 1);
    grid->addWidget(bBrowse, 0, 2);
    grid->addWidget(FileType, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(grid);
    layout->addWidget(ScopeCategory);
    layout->addWidget(ScopeSelected);
    layout->addWidget(ScopeAll);
    layout->addLayout(buttons);
}

TfrExport::TfrExport(CatalogTable *table, const QString &category, QWidget *parent) : QDialog(parent), m_table(table)
{
    m_ui.setupUi(this);
    m_ui.ScopeCategory->setText(ExchangeTexts::scopeCategory(category));
    m_ui.ScopeCategory->setChecked(true);
    m_ui.ScopeSelected->setEnabled(m_table->currentId() >= 0);
    connect(m_ui.bOK, &QPushButton::clicked, this, &TfrExport::bOKClick);
    connect(m_ui.bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui.bBrowse, &QPushButton::clicked, this, &TfrExport::bBrowseClick);
}

TfrExport::~TfrExport() = default;

QString TfrExport::startFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString TfrExport::chosenPath() const
{
    QString path = m_ui.FileName->text().trimmed();
    if (path.isEmpty())
        return {};
    if (!CamletExchange::formatOf(path))
        path += u'.' + CamletExchange::extension(Types[std::max(0, m_ui.FileType->currentIndex())]);
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

void TfrExport::bBrowseClick()
{
    const QString typed = m_ui.FileName->text().trimmed();
    const FileChooser::Choice choice = FileChooser::choose(
        this, {FileChooser::Mode::Save, ExchangeTexts::exportTitle(), typed.isEmpty() ? startFolder() : typed,
               ExchangeTexts::fileFilters(), m_ui.FileType->currentText()});
    if (choice.path.isEmpty())
        return;
    m_ui.FileType->setCurrentText(choice.filter);
    m_ui.FileName->setText(QDir::toNativeSeparators(choice.path));
}

void TfrExport::bOKClick()
{
    const QString path = chosenPath();
    if (path.isEmpty()) {
        ErrorBox::show(ExchangeTexts::noFileName());
        return;
    }
    const CatalogTable::RowScope scope = m_ui.ScopeAll->isChecked()        ? CatalogTable::RowScope::All
                                         : m_ui.ScopeSelected->isChecked() ? CatalogTable::RowScope::Current
                                                                           : CatalogTable::RowScope::View;
    int leftOut = 0; // logins written without their password
    const Outcome<int> written =
        CamletExchange::writeFile(path, *CamletExchange::formatOf(path), [&](const auto &write) {
            m_table->readRows(scope, [&](const QVariantList &row) {
                QVariantList exported = row;
                leftOut += CamletLogins::withoutPassword(exported) ? 1 : 0;
                write(exported);
            });
        });
    if (!written) {
        ErrorBox::show(written.error());
        return;
    }
    m_writtenPath = path;
    m_writtenCount = written.value();
    m_passwordsLeftOut = leftOut;
    accept();
}
