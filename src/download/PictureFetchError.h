#pragma once

#include <QString>
#include <stdexcept>

// A download that cannot start, for instance because its target file cannot be
// created. The text is meant for the application's error box as it stands.
class PictureFetchError : public std::runtime_error
{
public:
    explicit PictureFetchError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};
