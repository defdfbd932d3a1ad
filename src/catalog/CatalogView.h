#pragma once

#include <QtGlobal>

#include <vector>

// The rows of a catalogue table's view (their IDs, in ID order) and the
// current one among them. A view waits to be read again after a change
// (pending); it then knows where its current row goes: to the same row
// where that is still in the view, else near the position it had.
class CatalogView final
{
public:
    bool isPending() const { return m_pending; }
    // To be read again, placing the current row at keepId (else near keepPos).
    void expect(qint64 keepId, int keepPos);
    // The IDs read: no longer pending, and the current row placed as expected.
    void settle(std::vector<qint64> ids);
    void settle(std::vector<qint64> ids, qint64 keepId, int keepPos);
    // Nothing in the view and nothing expected (a closed table).
    void clear();

    qint64 keepId() const { return m_keepId; }
    int keepPos() const { return m_keepPos; }

    const std::vector<qint64> &ids() const { return m_ids; }
    int position() const { return m_pos; }
    void setPosition(int pos) { m_pos = pos; }
    // -1 when no row is current.
    qint64 currentId() const;
    // -1 when the row is not in the view.
    int indexOf(qint64 id) const;

private:
    void place(qint64 id, int pos);

    std::vector<qint64> m_ids;
    bool m_pending = false;
    int m_pos = -1;
    qint64 m_keepId = -1;
    int m_keepPos = 0;
};
