#include "TfrImport.h"

#include "CamletExchange.h"
#include "CamletLogins.h"
#include "CatalogTable.h"
#include "DisplayText.h"
#include "ErrorBox.h"
#include "ExchangeTexts.h"
#include "ImportPlan.h"
#include "ImportPreviewModel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

void ImportUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frImport"));
    dialog->setWindowTitle(ExchangeTexts::importTitle());
    dialog->resize(640, 400);

    lFile = new QLabel(dialog);
    lFile->setObjectName(QStringLiteral("lFile"));
    lFile->setTextFormat(Qt::PlainText);
    Rows = new QTableView(dialog);
    Rows->setObjectName(QStringLiteral("Rows"));
    Rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    Rows->horizontalHeader()->setStretchLastSection(true);
    // Fixed heights keep a list of many thousand rows quick to show.
    Rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Rows->verticalHeader()->setDefaultSectionSize(20);
    Rows->setWordWrap(false);
    lSummary = new QLabel(dialog);
    lSummary->setObjectName(QStringLiteral("lSummary"));
    lSummary->setTextFormat(Qt::PlainText);
    bImport = new QPushButton(ExchangeTexts::importButton(), dialog);
    bImport->setObjectName(QStringLiteral("bImport"));
    bImport->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    bCancel->setObjectName(QStringLiteral("bCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lSummary, 1);
    buttons->addWidget(bImport);
    buttons->addWidget(bCancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(lFile);
    layout->addWidget(Rows, 1);
    layout->addLayout(buttons);
}

TfrImport::TfrImport(CatalogTable *table, QVariantList defaults, QWidget *parent)
    : QDialog(parent), m_table(table), m_defaults(std::move(defaults))
{
    m_ui.setupUi(this);
    connect(m_ui.bImport, &QPushButton::clicked, this, &TfrImport::bImportClick);
    connect(m_ui.bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrImport::~TfrImport() = default;

bool TfrImport::loadFile(const QString &path)
{
    ExchangeRead read = CamletExchange::readFile(path);
    if (read.failed) {
        ErrorBox::show(read.failure.message);
        return false;
    }
    std::vector<ExchangeRow> rows = std::move(read.rows);
    QSet<QString> existing;
    if (!ErrorBox::guard([&] { existing = m_table->pictureUrls(); }))
        return false;
    auto *model = new ImportPreviewModel(ImportPlan::make(std::move(rows), existing, m_defaults), this);
    m_ui.Rows->setModel(model);
    delete m_model;
    m_model = model;
    connect(m_model, &ImportPreviewModel::checkedCountChanged, this, &TfrImport::showSummary);
    // The file's name and the notes that quote it, a line each.
    QStringList heading{DisplayText::forDisplay(QDir::toNativeSeparators(path))};
    for (const ExchangeNote &note : read.notes)
        heading.append(DisplayText::forDisplay(QStringLiteral("line %1: %2").arg(note.line).arg(note.message)));
    m_ui.lFile->setText(heading.join(u'\n'));
    m_ui.Rows->setColumnWidth(ImportPreviewModel::NameColumn, 170);
    m_ui.Rows->setColumnWidth(ImportPreviewModel::CategoryColumn, 80);
    m_ui.Rows->setColumnWidth(ImportPreviewModel::AddressColumn, 220);
    showSummary();
    return true;
}

void TfrImport::showSummary()
{
    if (!m_model)
        return;
    const ImportPlan &plan = m_model->plan();
    m_ui.lSummary->setText(ExchangeTexts::summary(int(plan.rows().size()), m_model->checkedCount(),
                                                  plan.count(ImportPlan::Verdict::AlreadyThere),
                                                  plan.count(ImportPlan::Verdict::Refused)));
    m_ui.bImport->setEnabled(m_model->checkedCount() > 0);
}

void TfrImport::bImportClick()
{
    if (!m_model)
        return;
    const std::vector<QVariantList> rows = m_model->checkedRows();
    if (!ErrorBox::guard([&] { m_table->insertRows(rows); }))
        return;
    m_importedCount = int(rows.size());
    // A password found in an address goes to the keyring, where one runs.
    ErrorBox::guard([&] { CamletLogins().movePasswordsToKeyring(*m_table, rows); });
    accept();
}
