#pragma once

#include "AutosaveRetention.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <map>

class QThreadPool;

// Applies the autosave folder's bounds (AutosaveRetention) away from the
// windows' thread: listing a folder of thousands of pictures takes long
// enough to freeze a window. A folder is gone through at most once a
// minute: a picture saved sooner asks for a pass when the minute is up,
// which then takes the latest bounds and keeps the latest picture. One
// worker thread for the program, so passes over the same folder never
// overlap. A failure's text goes back to whoever asked last, on its thread,
// once for each picture that cannot be removed: the next passes, which meet
// the same picture again, say nothing of it while it stays.
class RetentionWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RetentionWorker)

public:
    static constexpr int MinimumGapMs = 60'000;
    using FailureHandler = std::function<void(const QString &text)>;

    // The program's one worker, made at the first use on the main thread.
    static RetentionWorker &shared();

    explicit RetentionWorker(QObject *parent = nullptr);
    ~RetentionWorker() override;

    // keep: the picture just saved, never removed. onFailure runs on this
    // object's thread while context lives, when the pass fails.
    void request(const QString &directory, const AutosaveRetention::Limits &limits, const QString &keep,
                 QObject *context, FailureHandler onFailure);

    // Tests shorten the gap between two passes over a folder.
    void setMinimumGap(int ms) { m_minimumGapMs = ms; }

Q_SIGNALS:
    // A pass over the folder has ended.
    void passed(const QString &directory);

private:
    struct Folder
    {
        QElapsedTimer lastPass; // from the start of the last pass
        bool running = false;
        bool pending = false;
        AutosaveRetention::Limits limits;
        QString keep;
        QPointer<QObject> context;
        FailureHandler onFailure;
        QSet<QString> unremoved; // named already
    };

    void runWhenDue(const QString &directory);
    void run(const QString &directory);
    void ended(const QString &directory, const std::vector<AutosaveRetention::Unremoved> &unremoved);

    QThreadPool *m_thread;
    std::map<QString, Folder> m_folders;
    int m_minimumGapMs = MinimumGapMs;
};
