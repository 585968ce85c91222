#pragma once

#include "devicetest/KoBaseTestView.h"

class KoBaseButton;
class KoImageView;
class KoLabel;
class QComboBox;

// A step page that lists the devices of its kind (speaker, microphone or
// camera) and asks whether the device works. The list's face is a button over
// the combo box; the list opens from it.
class KoDeviceListPage : public KoBaseTestView
{
    Q_OBJECT

public:
    using KoBaseTestView::KoBaseTestView;

    KoLabel *labelType() const { return m_labelType; }
    QComboBox *comboBox() const { return m_comboBox; }
    KoBaseButton *buttonPop() const { return m_buttonPop; }
    KoImageView *icon() const { return m_icon; }
    KoBaseButton *buttonCan() const { return m_buttonCan; }
    KoBaseButton *buttonCanNot() const { return m_buttonCanNot; }

    // Device names are shown as they are, never as markup or shortcuts.
    void setPopTitle(const QString &deviceName);
    QString popTitle() const;
    // Opens the device list.
    void clicka();

protected:
    void setUpSubViews() override;
    // The text above the list.
    virtual QString typeText() const = 0;
    // Places "能" and "不能" with their top at y.
    void placeAnswerButtons(qreal top);

private:
    KoLabel *m_labelType = nullptr;
    QComboBox *m_comboBox = nullptr;
    KoBaseButton *m_buttonPop = nullptr;
    KoImageView *m_icon = nullptr;
    KoBaseButton *m_buttonCan = nullptr;
    KoBaseButton *m_buttonCanNot = nullptr;
};
