#pragma once

#include <QTableView>
#include <QTimer>

class CamletListModel;

// The camlet list: whole-row selection, read-only cells, a vertical scroll bar
// only, incremental search on the names as the user types, Ctrl+Delete to
// delete the current row, Enter to open it, and mouse presses reported in the list's own
// coordinates (header included) after the list has handled them.
class CamletGrid : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CamletGrid)

public:
    static constexpr int HeaderHeight = 18;
    static constexpr int RowHeight = 17;

    explicit CamletGrid(QWidget *parent = nullptr);

    void setListModel(CamletListModel *model);
    // Column widths as proportions of the list's width.
    void setColumnProportions(const QList<int> &proportions);
    void keyboardSearch(const QString &search) override;

Q_SIGNALS:
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void deleteRequested();
    void openRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void stretchColumns();

    CamletListModel *m_model = nullptr;
    QList<int> m_proportions;
    QString m_search;
    QTimer m_searchReset;
};
