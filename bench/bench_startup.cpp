// Start-up and category switch of the main window with 46, 10,000 and 100,000
// camlets, each next to a floor program that this benchmark builds from the
// same parts: a Qt table view filled by one sorted query through the sqlite3 C
// API. Every run is a fresh process; the time runs from just before the
// process is started to the end of the first paint of the list with rows in
// it (CLOCK_MONOTONIC is shared by all processes). Idle memory is read a
// second after that paint. Figures are printed, never judged.
#include "BenchCatalog.h"
#include "BenchMeasure.h"
#include "BenchSettings.h"
#include "CatalogSchema.h"
#include "SettingsFile.h"
#include "TfrMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QApplication>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <sqlite3.h>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Watches a list's viewport: the first paint with rows, and each paint after.
class PaintWatch : public QObject
{
public:
    PaintWatch(QAbstractItemView *view) : m_view(view) { view->viewport()->installEventFilter(this); }
    bool painted = false;

    // Runs the work, then the event loop until the list has been painted.
    double timeToPaint(const std::function<void()> &work)
    {
        const qint64 start = monotonicNs();
        painted = false;
        work();
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return double(monotonicNs() - start) / 1e6;
    }

    std::function<void()> onFirstPaint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_view->model() && m_view->model()->rowCount() > 0) {
            painted = true;
            if (onFirstPaint) // after the paint itself has been done
                QTimer::singleShot(0, std::exchange(onFirstPaint, {}));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *m_view;
};

// What a child reports: start-up time, idle memory and a category switch.
int finishChild(QApplication &app, PaintWatch &watch, qint64 startNs, const std::function<void(bool)> &switchTo)
{
    watch.onFirstPaint = [&] {
        const double startUp = double(monotonicNs() - startNs) / 1e6;
        QTimer::singleShot(1000, [&, startUp] {
            const long idle = BenchMeasure::rssKb();
            std::vector<double> switches;
            for (int i = 0; i < 9; ++i)
                switches.push_back(watch.timeToPaint([&] { switchTo(i % 2 == 0); }));
            std::sort(switches.begin(), switches.end());
            std::printf("%.2f %ld %.2f\n", startUp, idle, switches[switches.size() / 2]);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    };
    return app.exec();
}

// The program's own start: what main() does once it knows that no other copy runs.
int runProgram(int argc, char *argv[], const QString &programFolder, qint64 startNs)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glimmerscope"));
    QApplication::setOrganizationName(QStringLiteral("Quillfen"));
    QApplication::setQuitOnLastWindowClosed(false);
    auto frMain = std::make_unique<TfrMain>(programFolder);
    auto *list = frMain->findChild<QAbstractItemView *>(QStringLiteral("Camlets"));
    auto *people = frMain->findChild<QAbstractButton *>(QStringLiteral("bPeople"));
    auto *world = frMain->findChild<QAbstractButton *>(QStringLiteral("bWorld"));
    if (!list || !people || !world)
        return 3;
    PaintWatch watch(list);
    frMain->show();
    return finishChild(app, watch, startNs, [&](bool toPeople) { (toPeople ? people : world)->click(); });
}

// The floor: the least a Qt program needs to show the same rows.
struct FloorRow
{
    qint64 id;
    QString name, country, continent, type;
    bool favorites, bold, italic, underline;
    int color;
};

class FloorModel : public QAbstractTableModel
{
public:
    std::vector<FloorRow> rows;
    int rowCount(const QModelIndex &) const override { return int(rows.size()); }
    int columnCount(const QModelIndex &) const override { return 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const FloorRow &r = rows[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return r.name;
        case 1:
            return r.country;
        case 2:
            return r.continent;
        default:
            return r.type;
        }
    }
    void load(sqlite3 *db, const char *category)
    {
        beginResetModel();
        rows.clear();
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT ID, Name, Country, Continent, Type, Favorites, Bold, Italic, Underline, Color"
                           " FROM Glimdeck WHERE Category = ?1 COLLATE NOCASE ORDER BY Name COLLATE NOCASE, ID",
                           -1, &q, nullptr);
        sqlite3_bind_text(q, 1, category, -1, SQLITE_STATIC);
        auto text = [q](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, c)),
                                     sqlite3_column_bytes(q, c));
        };
        while (sqlite3_step(q) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int64(q, 0), text(1), text(2), text(3), text(4),
                            sqlite3_column_int(q, 5) != 0, sqlite3_column_int(q, 6) != 0, sqlite3_column_int(q, 7) != 0,
                            sqlite3_column_int(q, 8) != 0, sqlite3_column_int(q, 9)});
        sqlite3_finalize(q);
        endResetModel();
    }
};

int runFloor(int argc, char *argv[], const QString &file, qint64 startNs)
{
    QApplication app(argc, argv);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    FloorModel model;
    QTableView view;
    view.resize(609, 276);
    view.setModel(&model);
    PaintWatch watch(&view);
    model.load(db, "World");
    view.show();
    const int result =
        finishChild(app, watch, startNs, [&](bool toPeople) { model.load(db, toPeople ? "People" : "World"); });
    sqlite3_close(db);
    return result;
}

struct Figures
{
    double startUp = 0;
    long idleKb = 0;
    double categorySwitch = 0;
};

std::optional<Figures> runChild(const QStringList &arguments, const QString &configHome)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice()); // the platform plugin's chatter
    const QString start = QString::number(monotonicNs());
    child.start(QCoreApplication::applicationFilePath(), QStringList(arguments) << start);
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
    if (argc == 4 && qstrcmp(argv[1], "--floor") == 0)
        return runFloor(argc, argv, QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());

    QCoreApplication app(argc, argv);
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
            const auto mine = runChild({QStringLiteral("--program"), program}, config);
            const auto floor = runChild(
                {QStringLiteral("--floor"), CatalogSchema::tableFile(data, QStringLiteral("Glimdeck"))}, config);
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
