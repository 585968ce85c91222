#pragma once

#include <type_traits>
#include <utility>

// Base of the classes whose creation runs virtual hooks (a view's
// setUpSubViews, a window controller's setWindowContentSize). A C++
// constructor cannot reach a subclass's override, so such objects are made in
// two phases by create<T>(): construct, then run the hooks once with the whole
// object in place.
class KoCreatable
{
public:
    virtual ~KoCreatable() = default;

    // Whether create<T>() finished making this object.
    bool isCreated() const { return m_created; }

protected:
    // Runs once, right after the most derived constructor has returned.
    virtual void didCreate() = 0;

    // Reports an object used before its hooks ran (made with plain new): fatal
    // in debug builds, a warning otherwise.
    void warnIfNotCreated(const char *where) const;

private:
    template<class T, class... Args>
    friend T *create(Args &&...args);

    void finishCreation()
    {
        if (m_created)
            return;
        m_created = true;
        didCreate();
    }

    bool m_created = false;
};

// Makes every view, view controller and window controller of the interface:
// constructs T and, when it is a KoCreatable, runs its creation hooks before
// returning it. Ownership is the usual Qt one (a parent, or the caller).
template<class T, class... Args>
T *create(Args &&...args)
{
    T *object = new T(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<KoCreatable, T>)
        static_cast<KoCreatable *>(object)->finishCreation();
    return object;
}
