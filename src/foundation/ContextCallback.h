#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace ContextCallback {

// The callback, made to do nothing once the context object is gone, so that an
// answer arriving after its window closed touches no freed memory. Without a
// context the callback always runs. The result may always be called: an empty
// callback becomes one that does nothing.
template <class... Args>
std::function<void(Args...)> tie(QObject *context, std::function<void(Args...)> callback)
{
    if (!callback)
        return [](Args...) {};
    if (!context)
        return callback;
    return [guard = QPointer<QObject>(context), callback = std::move(callback)](Args... args) {
        if (guard)
            callback(std::forward<Args>(args)...);
    };
}

} // namespace ContextCallback
