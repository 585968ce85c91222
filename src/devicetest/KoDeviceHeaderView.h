#pragma once

#include "devicetest/TestSoundPlayer.h"
#include "ui/KoFlippedView.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

class KoDeviceTestButton;
class KoImageView;

class buttonSelectDelegate;

// The device test's step bar: five step buttons with the arrow under the
// selected one, and a prompt sound per step (step 0's is the speaker step's
// test music, which selecting the step does not play).
class KoDeviceHeaderView : public KoFlippedView
{
    Q_OBJECT

public:
    static constexpr int kStepCount = 5;
    static constexpr qreal kButtonWidth = 68;
    static constexpr qreal kButtonHeight = 85;

    using KoFlippedView::KoFlippedView;

    // The step names, also the base names of the step images and sounds.
    static const QStringList &images();

    // The selected step; empty while none is.
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    void selectedButtonAtIndex(int index);
    bool canNextStep() const;
    void nextStep();

    // Stops and rewinds the current prompt, then makes step i's current and
    // plays it unless i is 0.
    void setPlayerWith(int index);
    // Plays or stops the current prompt, if any.
    void playerState(bool play);
    // Stops the current prompt and rewinds it, if any.
    void resetCurrentAudioPlayer();
    TestSoundPlayer *audioPlayerAtIndex(int index) const;
    TestSoundPlayer *selectedPlayer() const { return m_selectedPlayer; }

    KoDeviceTestButton *buttonAtIndex(int index) const;
    KoImageView *indicator() const { return m_indicator; }

    void setDelegate(buttonSelectDelegate *delegate) { m_delegate = delegate; }

protected:
    void setUpSubViews() override;

private:
    void selectedButton(KoDeviceTestButton *button);
    // From the bar's coordinates to the arrow's parent's.
    QPointF indicatorOffset() const;

    QList<KoDeviceTestButton *> m_buttons;
    QList<TestSoundPlayer *> m_soundPlayers;
    QPointer<TestSoundPlayer> m_selectedPlayer;
    std::optional<int> m_selectedIndex;
    KoImageView *m_indicator = nullptr;
    buttonSelectDelegate *m_delegate = nullptr;
};
