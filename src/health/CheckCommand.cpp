#include "CheckCommand.h"

#include "CatalogError.h"
#include "CheckWindowRules.h"
#include "DisplayAddress.h"
#include "HealthRecorder.h"
#include "HealthStore.h"

#include <QEventLoop>

#include <map>
#include <optional>

QString CheckCommand::field(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return out;
}

int CheckCommand::run(const QString &catalogFolder, const QString &category, const CamletChecker::Options &options,
                      QTextStream &out, QTextStream &err)
{
    std::optional<HealthStore> store;
    std::vector<CamletHealth::Camlet> camlets;
    std::map<qint64, CamletHealth::Baseline> baselines;
    try {
        store.emplace(catalogFolder);
        camlets = store->camlets(category.isEmpty() ? std::nullopt : std::optional(category));
        baselines = store->baselines();
    } catch (const CatalogError &e) {
        err << "glimmerscope: " << QString::fromUtf8(e.what()) << Qt::endl;
        return CatalogFailed;
    }

    if (const QString problem = CamletChecker::settingsProblem(options.settingsFile); !problem.isEmpty()) {
        err << "glimmerscope: " << problem << Qt::endl;
        return CatalogFailed;
    }

    CamletChecker checker(options);
    // A batch that fails waits for the next; the check goes on, since its
    // lines are still worth having, and the failure is told once at the end.
    HealthRecorder recorder(catalogFolder);
    std::map<CamletHealth::Status, int> counts;
    QEventLoop loop;
    QObject::connect(&checker, &CamletChecker::resultReady, &loop, [&](const CamletHealth::Result &r) {
        ++counts[r.status];
        // A login written into an address is the user's own business: the
        // line is often pasted into a report or kept in a log.
        out << CamletHealth::word(r.status) << '\t' << r.elapsedMs << '\t' << field(r.camlet.name) << '\t'
            << field(DisplayText::address(r.camlet.url)) << '\t' << field(DisplayText::address(r.detail)) << Qt::endl;
        recorder.add(r);
    });
    QObject::connect(&checker, &CamletChecker::finished, &loop, [&loop] { loop.quit(); });
    checker.start(camlets, std::move(baselines));
    loop.exec();
    const Outcome<void> kept = recorder.flush();
    const QString storeFailure = kept.error();

    const int ok = counts[CamletHealth::Status::Ok];
    err << CheckWindowRules::summary(int(camlets.size()), checker.elapsedMs(), counts) << Qt::endl;
    if (!storeFailure.isEmpty()) {
        err << "glimmerscope: the results could not be kept: " << storeFailure << Qt::endl;
        return CatalogFailed;
    }
    return ok == int(camlets.size()) ? AllOk : SomeFailed;
}
