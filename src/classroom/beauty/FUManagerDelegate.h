#pragma once

#include <QString>

// Told after an item was loaded into a slot or removed from it ("noitem" or an
// empty name for a removal). Called on the manager's loading thread.
class FUManagerDelegate
{
public:
    virtual ~FUManagerDelegate() = default;
    virtual void didSelectedItem(const QString &name) { Q_UNUSED(name); }
};
