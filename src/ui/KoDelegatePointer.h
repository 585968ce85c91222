#pragma once

#include <QObject>
#include <QPointer>

// A view's weak reference to its delegate. A delegate that is a QObject is
// forgotten when it is destroyed; any other delegate must be cleared by its
// owner before it goes.
template<class Delegate>
class KoDelegatePointer
{
public:
    void set(Delegate *delegate)
    {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject *>(delegate);
        m_isObject = m_object != nullptr;
    }

    Delegate *get() const { return m_isObject && !m_object ? nullptr : m_delegate; }
    Delegate *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Delegate *m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_isObject = false;
};
