// The floor of the start-up benchmark: the least a Qt program needs to show
// the rows the main window lists, a table view filled by one sorted query
// through the sqlite3 C API. A program of its own, linking Qt Widgets and
// SQLite only, so that its memory holds none of the libraries the program
// links for what a list does not need.
#include "ListChild.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <sqlite3.h>

namespace {

using ListChild::PaintWatch;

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
    const int result = ListChild::finishChild(app, watch, startNs,
                                              [&](bool toPeople) { model.load(db, toPeople ? "People" : "World"); });
    sqlite3_close(db);
    return result;
}

} // namespace

// Arguments: the catalogue file and the start time (CLOCK_MONOTONIC, ns).
int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    return runFloor(argc, argv, QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]).toLongLong());
}
