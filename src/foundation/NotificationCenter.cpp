/*
 * Keeps, under one mutex, a list of observer and handler entries for each name, plus one destroyed
 * connection per observer that drops all its entries. post copies the list and calls the handlers
 * without holding the lock, so a handler may add, remove or post again.
 */
#include "foundation/NotificationCenter.h"

#include <algorithm>

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Built on the first call and shared by every caller after it.
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler)
{
    if (!observer || !handler)
        return;
    QMutexLocker lock(&m_mutex);
    // Each call appends, so an observer added twice under a name runs twice for each post.
    m_entries[name].push_back({observer, std::move(handler)});
    if (!m_destroyWatch.contains(observer)) {
        // Made once per observer. A direct connection removes the entries in the destroyed signal
        // itself, before the pointer can be reused.
        m_destroyWatch.insert(observer, connect(observer, &QObject::destroyed, this, [this, observer] {
                                  removeObserver(observer);
                              }, Qt::DirectConnection));
    }
}

void NotificationCenter::removeObserver(QObject *observer)
{
    QMutexLocker lock(&m_mutex);
    for (auto &list : m_entries)
        std::erase_if(list, [observer](const Entry &e) { return e.observer == observer; });
    const auto watch = m_destroyWatch.take(observer);
    if (watch)
        disconnect(watch);
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name)
{
    QMutexLocker lock(&m_mutex);
    // Removes only this name's entries; the destroy watch stays until the observer is removed
    // entirely or destroyed.
    auto it = m_entries.find(name);
    if (it != m_entries.end())
        std::erase_if(*it, [observer](const Entry &e) { return e.observer == observer; });
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    std::vector<Entry> targets;
    {
        QMutexLocker lock(&m_mutex);
        // A copy, so handlers added during this post first run on the next post.
        targets = m_entries.value(name);
    }
    for (const Entry &entry : targets) {
        {
            // An observer removed by an earlier handler of this post is skipped.
            QMutexLocker lock(&m_mutex);
            const auto &current = m_entries.value(name);
            if (std::none_of(current.begin(), current.end(),
                             [&](const Entry &e) { return e.observer == entry.observer; }))
                continue;
        }
        entry.handler(userInfo);
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.value(name).size());
}
