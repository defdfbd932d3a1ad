#pragma once

#include <QMap>
#include <QString>
#include <optional>

// The index of the program's help file: which HTML page holds the contents
// and which page each context number opens. The help file is a short text
// of lines "contents = index.html" and "6 = add-camlet.html"; blank lines and
// lines starting with '#' are comments. Pages are named relative to the help
// file's folder and may not leave it.
class HelpMap final
{
public:
    // Unknown or malformed lines are skipped: a damaged line costs one topic,
    // not the whole help.
    static HelpMap parse(const QString &text);
    // Nothing when the file cannot be read.
    static std::optional<HelpMap> load(const QString &helpFile);

    // Empty when the index names no page for it. Context 0 is the contents.
    QString page(int context) const;
    QList<int> contexts() const { return m_pages.keys(); }

private:
    QMap<int, QString> m_pages;
};
