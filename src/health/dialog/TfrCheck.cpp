#include "TfrCheck.h"

#include "CamletChecker.h"
#include "CatalogError.h"
#include "Categories.h"
#include "CheckTexts.h"
#include "CheckWindowRules.h"
#include "ConfirmBox.h"
#include "DisplayAddress.h"
#include "DisplayText.h"
#include "ErrorBox.h"
#include "FormWidgets.h"
#include "HealthRecorder.h"
#include "HealthStore.h"
#include "HelpSystem.h"
#include "MessageBanner.h"
#include "PictureFailureText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

enum Column { NameColumn, StatusColumn, TimeColumn, PictureColumn, BytesColumn, DetailColumn, CategoryColumn };
constexpr int IdRole = Qt::UserRole + 1;
constexpr int StatusRole = Qt::UserRole + 2;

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
    cbUnchangedOnly = named(new QCheckBox(CheckTexts::unchangedOnly(), window), "cbUnchangedOnly");
    bHelp = named(new QPushButton(CheckTexts::help(), window), "bHelp");
    bDelete = named(new QPushButton(CheckTexts::deleteSelected(), window), "bDelete");
    bMove = named(new QPushButton(CheckTexts::moveTo(), window), "bMove");
    cbMoveTo = named(new QComboBox(window), "cbMoveTo");
    for (const auto &c : Categories::All) {
        if (QLatin1String(c.filterField) == QLatin1String("Category"))
            cbMoveTo->addItem(QLatin1String(c.caption));
    }
    actions->addWidget(cbFailedOnly);
    actions->addWidget(cbUnchangedOnly);
    actions->addStretch();
    actions->addWidget(bDelete);
    actions->addWidget(bMove);
    actions->addWidget(cbMoveTo);
    actions->addWidget(bHelp);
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
    m_filter->setFilterRole(StatusRole);
    m_filter->setFilterKeyColumn(NameColumn);
    m_ui.Results->setModel(m_filter);
    m_ui.Results->sortByColumn(NameColumn, Qt::AscendingOrder);
    m_ui.Results->setColumnWidth(NameColumn, 200);
    // The numbers are short: the room goes to the detail, which says why.
    for (const auto &[column, width] :
         {std::pair{StatusColumn, 90}, {TimeColumn, 70}, {PictureColumn, 80}, {BytesColumn, 80}})
        m_ui.Results->setColumnWidth(column, width);
    // After the name, where it is read with it; last in the model, so that
    // the detail keeps its place there.
    m_ui.Results->horizontalHeader()->moveSection(CategoryColumn, StatusColumn);
    m_ui.Results->setColumnWidth(CategoryColumn, 90);
    showCategoryColumn(false);

    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &TfrCheck::showProgress);
    connect(m_ui.bStart, &QPushButton::clicked, this, &TfrCheck::bStartClick);
    connect(m_ui.bCancel, &QPushButton::clicked, this, &TfrCheck::bCancelClick);
    connect(m_ui.bDelete, &QPushButton::clicked, this, &TfrCheck::bDeleteClick);
    connect(m_ui.bMove, &QPushButton::clicked, this, &TfrCheck::bMoveClick);
    connect(m_ui.cbFailedOnly, &QCheckBox::toggled, this, &TfrCheck::filterClick);
    connect(m_ui.cbUnchangedOnly, &QCheckBox::toggled, this, &TfrCheck::filterClick);
    connect(m_ui.bHelp, &QPushButton::clicked, this, [] { HelpSystem::showContext(HelpContext); });
    // F1 opens the same page as the Help button.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [] { HelpSystem::showContext(HelpContext); });
    connect(m_ui.Results, &QTableView::doubleClicked, this, &TfrCheck::ResultsDblClick);
}

TfrCheck::~TfrCheck() = default;

void TfrCheck::setCategory(const QString &category)
{
    m_category = category;
    if (!m_checker || !m_checker->isRunning())
        m_ui.rbCategory->setText(CheckTexts::thisCategory(category));
}

void TfrCheck::showCategoryColumn(bool shown)
{
    m_ui.Results->setColumnHidden(CategoryColumn, !shown);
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
        const std::optional<QString> scope =
            m_ui.rbWhole->isChecked() ? std::nullopt : std::optional<QString>(m_category);
        const auto camlets = m_store->camlets(scope);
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
        m_checked = scope;
        showCategoryColumn(!scope);
        m_pace = {};
        m_pace.perHost = options.perHost;
        m_pace.parallel = options.parallel;
        m_hostOf.clear();
        for (const CamletHealth::Camlet &camlet : camlets) {
            const QString host = QUrl(camlet.url).host();
            m_hostOf[camlet.id] = host;
            ++m_pace.waitingPerHost[host];
        }
        m_counts.clear();
        m_sinceAnswer.start();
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
    // The name comes from the catalogue and the detail quotes the server:
    // shown as the list shows names, never taken over as they are.
    QList<QStandardItem *> row{
        item(DisplayText::forDisplay(r.camlet.name)),
        item(CamletHealth::word(r.status)),
        item(QString::number(r.elapsedMs), r.elapsedMs),
        item(CheckWindowRules::pictureSize(r.size), qint64(r.size.width()) * r.size.height()),
        item(r.bytes >= 0 ? QString::number(r.bytes) : QString(), r.bytes),
        item(DisplayText::forDisplay(DisplayText::address(PictureFailureText::inWords(r.detail)))),
        item(DisplayText::forDisplay(CheckWindowRules::categoryCaption(r.camlet.category))),
    };
    // The technical text stays at hand; escaped into rich text of its own,
    // so that a server's words show as written.
    const QString technical = DisplayText::forDisplay(DisplayText::address(r.detail));
    if (row[DetailColumn]->text() != technical)
        row[DetailColumn]->setToolTip(
            QStringLiteral("<p style='white-space:pre'>%1</p>").arg(technical.toHtmlEscaped()));
    row[NameColumn]->setData(r.camlet.id, IdRole);
    // The filter matches the status's word against the ones it shows.
    row[NameColumn]->setData(CamletHealth::word(r.status), StatusRole);
    m_model->appendRow(row);
    ++m_counts[r.status];
    if (const auto host = m_hostOf.find(r.camlet.id); host != m_hostOf.end()) {
        if (--m_pace.waitingPerHost[host->second] <= 0)
            m_pace.waitingPerHost.erase(host->second);
    }
    m_pace.answeredMs += r.elapsedMs;
    ++m_pace.answered;
    m_sinceAnswer.start();
    m_recorder->add(r);
    showProgress();
}

void TfrCheck::showProgress()
{
    if (!m_checker)
        return;
    m_ui.Progress->setValue(m_checker->done());
    m_pace.sinceLastAnswerMs = m_sinceAnswer.isValid() ? m_sinceAnswer.elapsed() : 0;
    m_ui.lProgress->setText(CheckWindowRules::progress(m_checker->done(), m_checker->total(), m_checker->elapsedMs(),
                                                       CheckWindowRules::leftMs(m_pace)));
}

void TfrCheck::checkEnded(bool cancelled)
{
    m_tick->stop();
    showProgress();
    if (cancelled)
        m_ui.lProgress->setText(m_ui.lProgress->text() + QStringLiteral(" - ") + CheckTexts::cancelled());
    else if (m_checker && m_checker->total() == 0)
        m_ui.lProgress->setText(CheckTexts::nothingToCheck());
    else if (m_checker)
        m_ui.lProgress->setText(CheckWindowRules::summary(m_checker->total(), m_checker->elapsedMs(), m_counts));
    m_ui.bCancel->setText(CheckTexts::close());
    m_ui.bStart->setEnabled(true);
    m_ui.rbCategory->setEnabled(true);
    m_ui.rbWhole->setEnabled(true);
    // A category chosen in the main window while the check ran.
    m_ui.rbCategory->setText(CheckTexts::thisCategory(m_category));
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
    if (ids.isEmpty())
        return;
    const QString to = m_ui.cbMoveTo->currentText();
    Q_EMIT moveRequested(ids, to);
    if (CheckWindowRules::movedRowsLeave(m_checked, to))
        removeRows(ids);
    else
        showCategory(ids, to);
}

void TfrCheck::showCategory(const QList<qint64> &ids, const QString &caption)
{
    const QSet<qint64> moved(ids.begin(), ids.end());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (moved.contains(m_model->item(row, NameColumn)->data(IdRole).toLongLong())) {
            m_model->item(row, CategoryColumn)->setText(caption);
            m_model->item(row, CategoryColumn)->setData(caption, Qt::UserRole);
        }
    }
}

void TfrCheck::filterClick()
{
    const CheckWindowRules::Filter filter{m_ui.cbFailedOnly->isChecked(), m_ui.cbUnchangedOnly->isChecked()};
    m_filter->setFilterRegularExpression(QRegularExpression(CheckWindowRules::shownPattern(filter)));
}

void TfrCheck::ResultsDblClick(const QModelIndex &index)
{
    const QModelIndex name = index.siblingAtColumn(NameColumn);
    if (name.isValid())
        Q_EMIT viewRequested(name.data(IdRole).toLongLong());
}
