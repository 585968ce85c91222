/*
 * Reports an object whose two-phase creation never ran: an assertion in debug builds, and a
 * warning otherwise.
 */
#include "ui/KoCreatable.h"

#include <QtGlobal>

void KoCreatable::warnIfNotCreated(const char *where) const
{
    // A created object returns before both reports, so the usual case costs one flag test.
    if (m_created)
        return;
    Q_ASSERT_X(false, where, "made without create<T>(): its creation hooks never ran");
    qWarning("%s: made without create<T>(): its creation hooks never ran", where);
}
