// Start-up and category switch of the main window with 46, 10,000 and 100,000
// camlets, each next to a floor program built beside it (list_floor: a Qt
// table view filled by one sorted query through the sqlite3 C API, linking
// nothing else). The program's child starts as main() does (window icon, the
// send-ICQ dialog). Every run is a fresh process; the time runs from just before the
// process is started to the end of the first paint of the list with rows in
// it (CLOCK_MONOTONIC is shared by all processes). Idle memory is read a
// second after that paint. Figures are printed, never judged.
#include "BenchCatalog.h"
#include "BenchMeasure.h"
#include "BenchSettings.h"
#include "CatalogSchema.h"
#include "ListChild.h"
#include "ProgramIcons.h"
#include "SettingsFile.h"
#include "TfrICQ.h"
#include "TfrMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using ListChild::finishChild;
using ListChild::monotonicNs;
using ListChild::PaintWatch;

// The program's own start: what main() does once it knows that no other copy runs.
int runProgram(int argc, char *argv[], const QString &programFolder, qint64 startNs)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glimmerscope"));
    QApplication::setOrganizationName(QStringLiteral("Quillfen"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcons::application());
    auto frMain = std::make_unique<TfrMain>(ProgramPlaces::portable(programFolder));
    frMain->setIcqDialog(new TfrICQ(frMain.get()));
    auto *list = frMain->findChild<QAbstractItemView *>(QStringLiteral("Camlets"));
    auto *people = frMain->findChild<QAbstractButton *>(QStringLiteral("bPeople"));
    auto *world = frMain->findChild<QAbstractButton *>(QStringLiteral("bWorld"));
    if (!list || !people || !world)
        return 3;
    PaintWatch watch(list);
    frMain->show();
    return finishChild(app, watch, startNs, [&](bool toPeople) { (toPeople ? people : world)->click(); });
}

struct Figures
{
    double startUp = 0;
    long idleKb = 0;
    double categorySwitch = 0;
};

// Runs a child (this program, or the floor program beside it) with the start time as last argument.
std::optional<Figures> runChild(const QString &program, const QStringList &arguments, const QString &configHome)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice()); // the platform plugin's chatter
    const QString start = QString::number(monotonicNs());
    child.start(program, QStringList(arguments) << start);
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return std::nullopt;
    const QStringList parts = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(u' ');
    if (parts.size() != 3)
        return std::nullopt;
    return Figures{parts[0].toDouble(), parts[1].toLong(), parts[2].toDouble()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--program") == 0)
        return runProgram(argc, argv, QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());

    QCoreApplication app(argc, argv);
    const QString floorProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/list_floor");
    constexpr int Runs = 5;
    std::printf("start-up to first rows painted (remembered category World, no splash), median of %d runs;\n"
                "category switch World/People (press to list painted), median of 9; idle memory after 1 s\n\n",
                Runs);
    std::printf("%8s  %10s %10s %6s  %9s %9s %6s  %9s %9s %6s\n", "camlets", "start ms", "floor ms", "ratio", "idle MB",
                "floor MB", "ratio", "switch ms", "floor ms", "ratio");
    for (int camlets : {46, 10000, 100000}) {
        QTemporaryDir dir;
        const QString program = dir.path() + u'/';
        const QString data = program + QStringLiteral("Data");
        BenchCatalog::generate(data, camlets, [](int, std::mt19937 &random) {
            const char *names[] = {"Harbour", "otters", "Ålesund pier", "Desk", "garden", "Square", "Église", "bridge"};
            return QStringLiteral("%1 %2").arg(QString::fromUtf8(names[random() % 8])).arg(random() % 100000);
        });
        const QString config = dir.filePath(QStringLiteral("config"));
        {
            BenchSettings::writeReturningUser(config + QStringLiteral("/Quillfen/Glimmerscope/settings.sqlite"),
                                              QStringLiteral("World"));
        }
        std::vector<double> start, startFloor, idle, idleFloor, sw, swFloor;
        for (int run = 0; run < Runs; ++run) {
            const auto mine =
                runChild(QCoreApplication::applicationFilePath(), {QStringLiteral("--program"), program}, config);
            const auto floor =
                runChild(floorProgram, {CatalogSchema::tableFile(data, QStringLiteral("Glimdeck"))}, config);
            if (!mine || !floor) {
                std::printf("%8d  a run failed\n", camlets);
                break;
            }
            start.push_back(mine->startUp);
            startFloor.push_back(floor->startUp);
            idle.push_back(double(mine->idleKb) / 1024.0);
            idleFloor.push_back(double(floor->idleKb) / 1024.0);
            sw.push_back(mine->categorySwitch);
            swFloor.push_back(floor->categorySwitch);
        }
        std::printf("%8d  %10.1f %10.1f %6.2f  %9.1f %9.1f %6.2f  %9.2f %9.2f %6.2f\n", camlets, median(start),
                    median(startFloor), ratio(median(start), median(startFloor)), median(idle), median(idleFloor),
                    ratio(median(idle), median(idleFloor)), median(sw), median(swFloor),
                    ratio(median(sw), median(swFloor)));
        std::fflush(stdout);
    }
    return 0;
}
