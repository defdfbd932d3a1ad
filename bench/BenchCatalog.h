#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <random>

// The catalogues the benchmarks measure against.
namespace BenchCatalog {

// Makes the name of camlet `number` with the generator's random source.
using NameMaker = std::function<QString(int number, std::mt19937 &random)>;

// Creates the table "Glimdeck" in `folder` (made when missing) with `count`
// generated camlets, written in one transaction straight through SQLite: the
// categories in turn with both spellings of "User Cams", every 13th camlet a
// favourite, every 5th bold, every 11th red, countries drawn from a fixed
// seed, so every run measures the same rows.
void generate(const QString &folder, int count, const NameMaker &name);

struct Camlet
{
    QString name;
    QString pictureUrl;
    int interval = 30; // seconds
};
// Creates the table "Glimdeck" in `folder` (made when missing) with these
// camlets, in this order, for viewers to open.
void create(const QString &folder, const QList<Camlet> &camlets);

} // namespace BenchCatalog
