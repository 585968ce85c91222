#pragma once

#include <memory>

// Base of delegate interfaces that are not QObjects: it gives holders a token
// that expires when the delegate is destroyed.
class WeakDelegateTarget
{
public:
    WeakDelegateTarget() = default;
    WeakDelegateTarget(const WeakDelegateTarget &) {}
    WeakDelegateTarget &operator=(const WeakDelegateTarget &) { return *this; }
    virtual ~WeakDelegateTarget() = default;

    std::weak_ptr<void> lifeToken() const { return m_life; }

private:
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

// A weak pointer to a delegate: get() answers nullptr once the delegate has
// been destroyed. For use on one thread.
template <class Delegate>
class WeakDelegate
{
public:
    void reset(Delegate *delegate = nullptr)
    {
        m_delegate = delegate;
        m_life = delegate ? static_cast<const WeakDelegateTarget *>(delegate)->lifeToken() : std::weak_ptr<void>();
    }
    Delegate *get() const { return m_life.expired() ? nullptr : m_delegate; }

private:
    Delegate *m_delegate = nullptr;
    std::weak_ptr<void> m_life;
};
