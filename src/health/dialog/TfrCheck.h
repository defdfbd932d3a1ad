#pragma once

#include "CamletHealth.h"
#include "CheckWindowRules.h"

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class CamletChecker;
class HealthRecorder;
class HealthStore;
class MessageBanner;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

struct CheckUi
{
    QRadioButton *rbCategory, *rbWhole;
    QPushButton *bStart, *bCancel;
    QProgressBar *Progress;
    QLabel *lProgress;
    MessageBanner *Message;
    QTableView *Results;
    QCheckBox *cbFailedOnly, *cbUnchangedOnly;
    QPushButton *bDelete, *bMove, *bHelp;
    QComboBox *cbMoveTo;

    void setupUi(QWidget *window);
};

// The "Check Camlets" window: checks the camlets of the category on show or
// of the whole catalogue, lists the results as they come in and keeps them in
// the catalogue. What it does to camlets (delete, move, open a viewer) it asks
// of the main window by signals, which owns the catalogue table. A failure to
// keep the results is shown once, in a banner, while the check goes on.
class TfrCheck final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrCheck)

public:
    // The page of the help that the Help button and F1 open.
    static constexpr int HelpContext = 31;

    // category: the caption of the category on show.
    TfrCheck(const QString &catalogFolder, const QString &category, QWidget *parent = nullptr);
    ~TfrCheck() override;

    // Which category the "this category" choice names; a check that runs
    // keeps its own, and the choice follows when it ends.
    void setCategory(const QString &category);
    // Limits and timeouts of the next check (tests shorten them).
    void setSettingsFile(const QString &file);
    void setTimeouts(int connectMs, int stallMs, int wholeMs, int retryPauseMs);

Q_SIGNALS:
    void deleteRequested(const QList<qint64> &ids);
    // category: the caption of a category button other than Favorites.
    void moveRequested(const QList<qint64> &ids, const QString &category);
    void viewRequested(qint64 id);
    // A check stored results (the list shows the last one).
    void resultsChanged();

protected:
    void closeEvent(class QCloseEvent *event) override;

private Q_SLOTS:
    void bStartClick();
    void bCancelClick();
    void bDeleteClick();
    void bMoveClick();
    void filterClick();
    void ResultsDblClick(const QModelIndex &index);

private:
    void addResult(const CamletHealth::Result &result);
    void showProgress();
    void checkEnded(bool cancelled);
    void resultsKept();
    QList<qint64> selectedIds() const;
    void removeRows(const QList<qint64> &ids);
    void showCategory(const QList<qint64> &ids, const QString &caption);
    void showCategoryColumn(bool shown);

    CheckUi m_ui{};
    QString m_catalogFolder;
    QString m_category;
    // The scope of the results on show: a category's caption, or none for
    // the whole catalogue.
    std::optional<QString> m_checked;
    // What the time left is estimated from.
    CheckWindowRules::Pace m_pace;
    std::map<qint64, QString> m_hostOf;
    QElapsedTimer m_sinceAnswer;
    std::map<CamletHealth::Status, int> m_counts;
    QString m_settingsFile;
    int m_connectMs = 15'000, m_stallMs = 30'000, m_wholeMs = 60'000, m_retryPauseMs = 2'000;
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_filter;
    std::unique_ptr<HealthStore> m_store;
    std::unique_ptr<CamletChecker> m_checker;
    std::unique_ptr<HealthRecorder> m_recorder;
    class QTimer *m_tick;
};
