#pragma once

#include "courses/CourseModel.h"
#include "courses/KQLivingClassInfo.h"
#include "courses/KoClassAgoraUidList.h"
#include "ui/KoBaseViewController.h"

#include <functional>

class AgoraAPI;

// Placeholder classroom controller until the live classroom is built: it
// takes the lesson the entry hands over, shows a notice, and leaves the
// lesson the normal way (the reload block first, then didLeaveClassRoom, on
// which the owner of the classroom window closes it).
class KQLivingClassRoom : public KoBaseViewController
{
    Q_OBJECT

public:
    using KoBaseViewController::KoBaseViewController;

    const CourseModel &courseModel() const { return m_courseModel; }
    void setCourseModel(const CourseModel &courseModel) { m_courseModel = courseModel; }
    const KoClassAgoraUidList &agroaUidList() const { return m_agroaUidList; }
    // Also hands the participants to the room state.
    void setAgroaUidList(const KoClassAgoraUidList &agroaUidList);
    const KQLivingClassInfo &livingClassInfo() const { return m_livingClassInfo; }
    void setLivingClassInfo(const KQLivingClassInfo &livingClassInfo) { m_livingClassInfo = livingClassInfo; }
    qint64 channelProfile() const { return m_channelProfile; }
    void setChannelProfile(qint64 channelProfile) { m_channelProfile = channelProfile; }
    // Runs first when the classroom closes (the main screen reloads its page).
    const std::function<void()> &reLoadMainWebviewBlock() const { return m_reLoadMainWebviewBlock; }
    void setReLoadMainWebviewBlock(std::function<void()> block) { m_reLoadMainWebviewBlock = std::move(block); }

    // The close sequence, run once however the lesson ends: the reload block,
    // then didLeaveClassRoom. Never call it from inside a close event of the
    // classroom window: the window closes in answer to it.
    virtual void closeClassRoom();
    bool hasLeftClassRoom() const { return m_hasLeft; }

signals:
    // The lesson is over; the classroom window should close now.
    void didLeaveClassRoom();

protected:
    void loadView() override;
    // Logs in to signaling and joins the lesson's channel, so the teacher sees
    // the student present.
    void viewDidLoad() override;

private:
    CourseModel m_courseModel;
    KoClassAgoraUidList m_agroaUidList;
    KQLivingClassInfo m_livingClassInfo;
    qint64 m_channelProfile = 0;
    std::function<void()> m_reLoadMainWebviewBlock;
    bool m_hasLeft = false;
    AgoraAPI *m_inst = nullptr; // the signaling client, while in the lesson
};
