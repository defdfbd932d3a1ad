#pragma once

#include <QString>
#include <QVariantList>
#include <vector>

class QIODevice;

// The supplied catalogue as it is kept in the repository: one block of
// "Field: value" lines per camlet, blocks separated by blank lines, '#'
// starting a comment line. Parsing checks every value against the field's
// type and the editor's vocabularies, so that the table built from it holds
// only rows the program itself could have written. Problems are collected
// with their line numbers rather than stopping at the first.
class CamletSourceFile final
{
public:
    struct Row
    {
        int line = 0;        // line of the camlet's first field
        QVariantList values; // the seventeen assignable fields, in table order
    };
    struct Error
    {
        int line = 0; // 0: the file itself could not be read
        QString message;
    };

    static CamletSourceFile parse(const QString &text);
    static CamletSourceFile read(const QString &path);
    static CamletSourceFile read(QIODevice &device);

    const std::vector<Row> &rows() const { return m_rows; }
    const std::vector<Error> &errors() const { return m_errors; }
    bool isValid() const { return m_errors.empty(); }

    // Categories a row may carry: what the editor offers and what the move
    // dialog stores ("User cams").
    static const QStringList &categories();

private:
    std::vector<Row> m_rows;
    std::vector<Error> m_errors;
};
