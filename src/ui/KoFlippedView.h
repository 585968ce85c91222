#pragma once

#include "ui/KoCreatable.h"

#include <QRectF>
#include <QWidget>

// The base of the composite views: white, origin top left, and a
// setUpSubViews hook in which a subclass builds its subviews. Make these views
// with create<T>(), so the hook has run by the time the view is returned.
class KoFlippedView : public QWidget, public KoCreatable
{
    Q_OBJECT

public:
    explicit KoFlippedView(QWidget *parent = nullptr);
    explicit KoFlippedView(const QRectF &frame, QWidget *parent = nullptr);

    // A flag that subclasses consult in their own mouse handling; a subclass
    // may also act on it when it is set.
    bool userInteractionState() const { return m_userInteractionState; }
    virtual void setUserInteractionState(bool state) { m_userInteractionState = state; }

    virtual void updatePartOfSubViewsUserInteractionState(bool state);

protected:
    // Builds the subviews. Subclasses call the base first.
    virtual void setUpSubViews();

    void didCreate() override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_userInteractionState = true;
};
