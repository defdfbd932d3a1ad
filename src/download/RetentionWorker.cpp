#include "RetentionWorker.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

RetentionWorker &RetentionWorker::shared()
{
    static QPointer<RetentionWorker> worker;
    if (!worker)
        worker = new RetentionWorker(QCoreApplication::instance());
    return *worker;
}

RetentionWorker::RetentionWorker(QObject *parent) : QObject(parent), m_thread(new QThreadPool(this))
{
    m_thread->setMaxThreadCount(1);
}

RetentionWorker::~RetentionWorker()
{
    // A pass under way ends first; what it would tell goes nowhere.
    m_thread->waitForDone();
}

void RetentionWorker::request(const QString &directory, const AutosaveRetention::Limits &limits, const QString &keep,
                              QObject *context, FailureHandler onFailure)
{
    if (!limits.any() || directory.isEmpty())
        return;
    Folder &folder = m_folders[directory];
    folder.limits = limits;
    folder.keep = keep;
    folder.context = context;
    folder.onFailure = std::move(onFailure);
    if (folder.pending)
        return; // the pass already asked for takes these
    folder.pending = true;
    if (!folder.running)
        runWhenDue(directory);
}

void RetentionWorker::runWhenDue(const QString &directory)
{
    Folder &folder = m_folders[directory];
    const qint64 wait =
        folder.lastPass.isValid() ? qMax<qint64>(0, m_minimumGapMs - folder.lastPass.elapsed()) : qint64(0);
    if (wait == 0) {
        run(directory);
        return;
    }
    folder.running = true; // waiting for its minute counts as running: no second timer
    QTimer::singleShot(int(wait), this, [this, directory] { run(directory); });
}

void RetentionWorker::run(const QString &directory)
{
    Folder &folder = m_folders[directory];
    folder.running = true;
    folder.pending = false;
    folder.lastPass.start();
    const AutosaveRetention::Limits limits = folder.limits;
    const QString keep = folder.keep;
    // The destructor waits for the pass, so the worker is there to post to;
    // an answer posted to a worker going away is dropped with it.
    m_thread->start([this, directory, limits, keep] {
        QMetaObject::invokeMethod(
            this,
            [this, directory, unremoved = AutosaveRetention::apply(directory, limits, keep)] {
                ended(directory, unremoved);
            },
            Qt::QueuedConnection);
    });
}

void RetentionWorker::ended(const QString &directory, const std::vector<AutosaveRetention::Unremoved> &unremoved)
{
    Folder &folder = m_folders[directory];
    folder.running = false;
    QStringList news;
    QSet<QString> still;
    for (const AutosaveRetention::Unremoved &picture : unremoved) {
        still.insert(picture.name);
        if (!folder.unremoved.contains(picture.name))
            news << picture.text;
    }
    // A picture removed since (by the user) is forgotten: should one of
    // that name fail again, it is named again.
    folder.unremoved = still;
    if (!news.isEmpty() && folder.context && folder.onFailure)
        folder.onFailure(news.join(QStringLiteral("; ")));
    Q_EMIT passed(directory);
    if (folder.pending)
        runWhenDue(directory);
}
