#pragma once

#include "CamletHealth.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class SqliteDatabase;

// The check results kept in the catalogue file, in a table of their own
// beside the camlets, one row per camlet ID: a second check replaces the
// first. A deleted camlet's row is passed over when results are read and
// removed at the next opening for a check, so deleting a camlet never needs
// this table (another program may have dropped it). The catalogue table
// itself is only read. Throws CatalogError when the file cannot be read or
// written.
class HealthStore final
{
public:
    // What the list and the window show of the last check.
    struct Stored
    {
        CamletHealth::Status status = CamletHealth::Status::Ok;
        QString detail;
        QDateTime checkedAt;
        QDateTime lastOkAt; // invalid: never ok
        qint64 bytes = -1;
        QSize size;
        qint64 elapsedMs = 0;
    };

    // The catalogue table's file in the folder; it must exist. busyWaitMs:
    // how long a write waits for another connection that holds the file
    // (negative: SQLite's usual wait).
    explicit HealthStore(const QString &catalogFolder, int busyWaitMs = -1);
    ~HealthStore();
    HealthStore(const HealthStore &) = delete;
    HealthStore &operator=(const HealthStore &) = delete;

    // The camlets of a category as its button names it (World, ..., "User
    // Cams", Favorites), in ID order; without one the whole catalogue.
    // Throws CatalogError for an unknown category name.
    std::vector<CamletHealth::Camlet> camlets(const std::optional<QString> &category = std::nullopt) const;

    std::map<qint64, CamletHealth::Baseline> baselines() const;
    std::map<qint64, Stored> results() const;
    // The results in a catalogue, read without adding the results' table to
    // a catalogue that was never checked (empty then).
    static std::map<qint64, Stored> resultsIn(const QString &catalogFolder);
    bool hasResults() const;

    void save(const CamletHealth::Result &result);
    // All of them in one transaction, or on a failure none.
    void save(const std::vector<CamletHealth::Result> &results);

private:
    struct ReadOnly
    {
    };
    HealthStore(const QString &catalogFolder, ReadOnly);

    QString m_file; // the catalogue table's
    std::unique_ptr<SqliteDatabase> m_db;
};
