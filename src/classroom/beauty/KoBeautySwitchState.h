#pragma once

#include <QObject>
#include <QString>

#include <memory>

class KoVideoSourceHandler;

// The classroom's memory of the beauty toggle: starts from the setting
// "FUSwitchUserDefaultKey" (read as an integer, 0 or absent for off; never
// written) and follows every "FaceUnitySwitchNotify". A video source made
// while the engine is (re)created starts in the remembered state, so a switch
// made before the engine existed is not lost.
class KoBeautySwitchState : public QObject
{
    Q_OBJECT

public:
    static inline const QString kUserDefaultKey = QStringLiteral("FUSwitchUserDefaultKey");

    explicit KoBeautySwitchState(QObject *parent = nullptr);
    ~KoBeautySwitchState() override;

    bool isOn() const { return m_on; }

    // The engine's new video source, switched as remembered. The classroom
    // hands it to the engine with setVideoSource when it creates the engine,
    // and sets no source when it leaves.
    std::shared_ptr<KoVideoSourceHandler> makeVideoSource() const;

private:
    bool m_on = false;
};
