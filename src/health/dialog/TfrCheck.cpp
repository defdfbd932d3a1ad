#include "TfrCheck.h"

#include "CamletChecker.h"
#include "CatalogError.h"
#include "Categories.h"
#include "CheckProgress.h"
#include "CheckTexts.h"
#include "ConfirmBox.h"
#include "DisplayAddress.h"
#include "DisplayText.h"
#include "ErrorBox.h"
#include "FormWidgets.h"
#include "HealthRecorder.h"
#include "HealthStore.h"
#include "MessageBanner.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

enum Column { NameColumn, StatusColumn, TimeColumn, PictureColumn, BytesColumn, DetailColumn };
constexpr int IdRole = Qt::UserRole + 1;
constexpr int FailedRole = Qt::UserRole + 2;

// Numbers sort as numbers: the sort role holds the value, the display its text.
QStandardItem *item(const QString &text, const QVariant &sortValue = {})
{
    auto *i = new QStandardItem(text);
    i->setEditable(false);
    i->setData(sortValue.isValid() ? sortValue : QVariant(text), Qt::UserRole);
    return i;
}

using FormWidgets::named;

} // namespace

void CheckUi::setupUi(QWidget *window)
{
    auto *layout = new QVBoxLayout(window);
    auto *scope = new QHBoxLayout;
    rbCategory = named(new QRadioButton(window), "rbCategory");
    rbWhole = named(new QRadioButton(CheckTexts::wholeCatalog(), window), "rbWhole");
    rbCategory->setChecked(true);
    bStart = named(new QPushButton(CheckTexts::start(), window), "bStart");
    scope->addWidget(rbCategory);
    scope->addWidget(rbWhole);
    scope->addStretch();
    scope->addWidget(bStart);
    layout->addLayout(scope);

    auto *progress = new QHBoxLayout;
    Progress = named(new QProgressBar(window), "Progress");
    Progress->setFormat(QStringLiteral("%v / %m"));
    Progress->setTextVisible(false); // until a check gives it a total
    Progress->setValue(0);
    lProgress = named(new QLabel(window), "lProgress");
    lProgress->setTextFormat(Qt::PlainText);
    bCancel = named(new QPushButton(CheckTexts::close(), window), "bCancel");
    progress->addWidget(Progress, 1);
    progress->addWidget(lProgress);
    progress->addWidget(bCancel);
    layout->addLayout(progress);
    Message = new MessageBanner(window);
    layout->addWidget(Message);

    Results = named(new QTableView(window), "Results");
    Results->setSelectionBehavior(QAbstractItemView::SelectRows);
    Results->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Results->setSortingEnabled(true);
    Results->verticalHeader()->hide();
    Results->setWordWrap(false);
    Results->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Results, 1);

    auto *actions = new QHBoxLayout;
    cbFailedOnly = named(new QCheckBox(CheckTexts::failedOnly(), window), "cbFailedOnly");
    bDelete = named(new QPushButton(CheckTexts::deleteSelected(), window), "bDelete");
    bMove = named(new QPushButton(CheckTexts::moveTo(), window), "bMove");
    cbMoveTo = named(new QComboBox(window), "cbMoveTo");
    for (const auto &c : Categories::All) {
        if (QLatin1String(c.filterField) == QLatin1String("Category"))
            cbMoveTo->addItem(QLatin1String(c.caption));
    }
    actions->addWidget(cbFailedOnly);
    actions->addStretch();
    actions->addWidget(bDelete);
    actions->addWidget(bMove);
    actions->addWidget(cbMoveTo);
    layout->addLayout(actions);
}

TfrCheck::TfrCheck(const QString &catalogFolder, const QString &category, QWidget *parent)
    : QWidget(parent, Qt::Window), m_catalogFolder(catalogFolder), m_model(new QStandardItemModel(this)),
      m_filter(new QSortFilterProxyModel(this)), m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("frCheck"));
    setWindowTitle(CheckTexts::caption());
    m_ui.setupUi(this);
    resize(720, 440);
    setCategory(category);

    m_model->setHorizontalHeaderLabels(CheckTexts::columns());
    m_filter->setSourceModel(m_model);
    m_filter->setSortRole(Qt::UserRole);
    m_filter->setFilterRole(FailedRole);
    m_filter->setFilterKeyColumn(NameColumn);
    m_ui.Results->setModel(m_filter);
    m_ui.Results->sortByColumn(NameColumn, Qt::AscendingOrder);
    m_ui.Results->setColumnWidth(NameColumn, 200);
    // The numbers are short: the room goes to the detail, which says why.
    for (const auto &[column, width] :
         {std::pair{StatusColumn, 90}, {TimeColumn, 70}, {PictureColumn, 80}, {BytesColumn, 80}})
        m_ui.Results->setColumnWidth(column, width);

    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &TfrCheck::showProgress);
    connect(m_ui.bStart, &QPushButton::clicked, this, &TfrCheck::bStartClick);
    connect(m_ui.bCancel, &QPushButton::clicked, this, &TfrCheck::bCancelClick);
    connect(m_ui.bDelete, &QPushButton::clicked, this, &TfrCheck::bDeleteClick);
    connect(m_ui.bMove, &QPushButton::clicked, this, &TfrCheck::bMoveClick);
    connect(m_ui.cbFailedOnly, &QCheckBox::toggled, this, &TfrCheck::cbFailedOnlyClick);
    connect(m_ui.Results, &QTableView::doubleClicked, this, &TfrCheck::ResultsDblClick);
}

TfrCheck::~TfrCheck() = default;

void TfrCheck::setCategory(const QString &category)
{
    m_category = category;
    m_ui.rbCategory->setText(CheckTexts::thisCategory(category));
}

void TfrCheck::setSettingsFile(const QString &file)
{
    m_settingsFile = file;
}

void TfrCheck::setTimeouts(int connectMs, int stallMs, int wholeMs, int retryPauseMs)
{
    m_connectMs = connectMs;
    m_stallMs = stallMs;
    m_wholeMs = wholeMs;
    m_retryPauseMs = retryPauseMs;
}

void TfrCheck::bStartClick()
{
    if (m_checker && m_checker->isRunning())
        return;
    ErrorBox::guard([this] {
        if (!m_store)
            m_store = std::make_unique<HealthStore>(m_catalogFolder);
        if (const QString problem = CamletChecker::settingsProblem(m_settingsFile); !problem.isEmpty()) {
            ErrorBox::show(problem);
            return;
        }
        const auto camlets =
            m_store->camlets(m_ui.rbWhole->isChecked() ? std::nullopt : std::optional<QString>(m_category));
        CamletChecker::Options options;
        options.settingsFile = m_settingsFile;
        options.connectTimeoutMs = m_connectMs;
        options.stallTimeoutMs = m_stallMs;
        options.wholeTimeoutMs = m_wholeMs;
        options.retryPauseMs = m_retryPauseMs;
        m_checker = std::make_unique<CamletChecker>(options);
        // The window's thread never waits for a catalogue that someone else
        // holds: the results wait instead, and the banner says so once.
        m_recorder = std::make_unique<HealthRecorder>(m_catalogFolder, HealthRecorder::WindowBusyWaitMs);
        connect(m_recorder.get(), &HealthRecorder::failed, this,
                [this](const QString &text) { m_ui.Message->showMessage(CheckTexts::resultsNotKept(text)); });
        connect(m_recorder.get(), &HealthRecorder::recovered, this, &TfrCheck::resultsKept);
        m_ui.Message->hide();
        connect(m_checker.get(), &CamletChecker::resultReady, this, &TfrCheck::addResult);
        connect(m_checker.get(), &CamletChecker::finished, this, &TfrCheck::checkEnded);
        m_model->removeRows(0, m_model->rowCount());
        m_ui.Progress->setRange(0, std::max(1, int(camlets.size())));
        m_ui.Progress->setValue(0);
        m_ui.Progress->setTextVisible(true);
        m_ui.bCancel->setText(CheckTexts::cancel());
        m_ui.bStart->setEnabled(false);
        m_ui.rbCategory->setEnabled(false);
        m_ui.rbWhole->setEnabled(false);
        m_checker->start(camlets, m_store->baselines());
        m_tick->start();
        showProgress();
    });
}

void TfrCheck::addResult(const CamletHealth::Result &r)
{
    const bool failed = !CamletHealth::deliveredPicture(r.status) || r.status == CamletHealth::Status::Unchanged;
    // The name comes from the catalogue and the detail quotes the server:
    // shown as the list shows names, never taken over as they are.
    QList<QStandardItem *> row{
        item(DisplayText::forDisplay(r.camlet.name)),
        item(CamletHealth::word(r.status)),
        item(QString::number(r.elapsedMs), r.elapsedMs),
        item(r.size.isValid() ? CheckTexts::pictureSize(r.size.width(), r.size.height()) : QString(),
             qint64(r.size.width()) * r.size.height()),
        item(r.bytes >= 0 ? QString::number(r.bytes) : QString(), r.bytes),
        item(DisplayText::forDisplay(DisplayText::address(r.detail))),
    };
    row[NameColumn]->setData(r.camlet.id, IdRole);
    // The filter keeps rows whose role matches; "1" marks a failure.
    row[NameColumn]->setData(failed ? QStringLiteral("1") : QStringLiteral("0"), FailedRole);
    m_model->appendRow(row);
    m_recorder->add(r);
    showProgress();
}

void TfrCheck::showProgress()
{
    if (!m_checker)
        return;
    m_ui.Progress->setValue(m_checker->done());
    m_ui.lProgress->setText(CheckProgress::text(m_checker->done(), m_checker->total(), m_checker->elapsedMs()));
}

void TfrCheck::checkEnded(bool cancelled)
{
    m_tick->stop();
    showProgress();
    if (cancelled)
        m_ui.lProgress->setText(m_ui.lProgress->text() + QStringLiteral(" - ") + CheckTexts::cancelled());
    else if (m_checker && m_checker->total() == 0)
        m_ui.lProgress->setText(CheckTexts::nothingToCheck());
    m_ui.bCancel->setText(CheckTexts::close());
    m_ui.bStart->setEnabled(true);
    m_ui.rbCategory->setEnabled(true);
    m_ui.rbWhole->setEnabled(true);
    // What could not be stored yet stays waiting; the list hears of it when
    // it is.
    if (m_recorder->flush() && m_recorder->stored() > 0)
        Q_EMIT resultsChanged();
}

void TfrCheck::resultsKept()
{
    m_ui.Message->hide();
    if (!m_checker || !m_checker->isRunning())
        Q_EMIT resultsChanged();
}

void TfrCheck::bCancelClick()
{
    if (m_checker && m_checker->isRunning()) {
        m_checker->cancel();
        return;
    }
    close();
}

void TfrCheck::closeEvent(QCloseEvent *event)
{
    if (m_checker && m_checker->isRunning())
        m_checker->cancel();
    event->accept();
}

QList<qint64> TfrCheck::selectedIds() const
{
    QList<qint64> ids;
    for (const QModelIndex &index : m_ui.Results->selectionModel()->selectedRows(NameColumn))
        ids << index.data(IdRole).toLongLong();
    return ids;
}

void TfrCheck::removeRows(const QList<qint64> &ids)
{
    const QSet<qint64> gone(ids.begin(), ids.end());
    // Runs of neighbouring rows go at once: each removal re-maps the sorted view.
    for (int row = m_model->rowCount() - 1; row >= 0;) {
        int first = row;
        while (first >= 0 && gone.contains(m_model->item(first, NameColumn)->data(IdRole).toLongLong()))
            --first;
        if (first < row)
            m_model->removeRows(first + 1, row - first);
        row = first - 1;
    }
}

void TfrCheck::bDeleteClick()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty() || !ConfirmBox::ask(this, CheckTexts::confirmDelete(int(ids.size()))))
        return;
    Q_EMIT deleteRequested(ids);
    removeRows(ids);
}

void TfrCheck::bMoveClick()
{
    const QList<qint64> ids = selectedIds();
    if (!ids.isEmpty())
        Q_EMIT moveRequested(ids, m_ui.cbMoveTo->currentText());
}

void TfrCheck::cbFailedOnlyClick()
{
    m_filter->setFilterFixedString(m_ui.cbFailedOnly->isChecked() ? QStringLiteral("1") : QString());
}

void TfrCheck::ResultsDblClick(const QModelIndex &index)
{
    const QModelIndex name = index.siblingAtColumn(NameColumn);
    if (name.isValid())
        Q_EMIT viewRequested(name.data(IdRole).toLongLong());
}
