#include "CatalogView.h"

#include <algorithm>

void CatalogView::expect(qint64 keepId, int keepPos)
{
    m_pending = true;
    m_keepId = keepId;
    m_keepPos = keepPos;
}

void CatalogView::settle(std::vector<qint64> ids)
{
    settle(std::move(ids), m_keepId, m_keepPos);
}

void CatalogView::settle(std::vector<qint64> ids, qint64 keepId, int keepPos)
{
    m_ids = std::move(ids);
    m_pending = false;
    place(keepId, keepPos);
}

void CatalogView::clear()
{
    m_ids.clear();
    m_pending = false;
    m_pos = -1;
}

qint64 CatalogView::currentId() const
{
    if (m_pos < 0 || m_pos >= int(m_ids.size()))
        return -1;
    return m_ids[size_t(m_pos)];
}

int CatalogView::indexOf(qint64 id) const
{
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    return it != m_ids.end() && *it == id ? int(it - m_ids.begin()) : -1;
}

void CatalogView::place(qint64 id, int pos)
{
    // Stay on the same row where it is still in the view, else near where it was.
    m_pos = id >= 0 ? indexOf(id) : -1;
    if (m_pos < 0 && !m_ids.empty())
        m_pos = std::clamp(pos, 0, int(m_ids.size()) - 1);
}
