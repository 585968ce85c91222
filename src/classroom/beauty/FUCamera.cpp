/*
 * Hands each frame from the frame source to the delegate on a serial capture queue. The source
 * calls post on its own thread; post keeps only the newest frame in the mailbox and queues a drain
 * only when none is pending or running. The drain takes frames out under the mutex and calls the
 * delegate outside it, until the mailbox is empty.
 */
#include "classroom/beauty/FUCamera.h"

#include "classroom/beauty/FUCameraDelegate.h"
#include "classroom/beauty/FUFrameSource.h"
#include "classroom/beauty/FUQtCameraSource.h"

#include <QMutexLocker>

std::unique_ptr<FUCamera> FUCamera::cameraWithSessionPreset(const QString &sessionPreset)
{
    return std::make_unique<FUCamera>(std::make_unique<FUQtCameraSource>(), sessionPreset);
}

FUCamera::FUCamera(std::unique_ptr<FUFrameSource> source, const QString &sessionPreset)
    : m_sessionPreset(sessionPreset)
    , m_source(std::move(source))
{
    // The handler runs on whatever thread the source delivers on; post takes the mutex, so any
    // thread will do.
    m_source->setFrameHandler([this](FUSampleBuffer frame) { post(std::move(frame)); });
}

FUCamera::~FUCamera()
{
    // Order matters: no new frames are posted once the handler is cleared and the source stopped,
    // an emptied mailbox makes a running drain end, and waiting for the queue keeps any drain from
    // touching members after they are gone.
    m_source->setFrameHandler(nullptr);
    m_source->stop();
    {
        QMutexLocker lock(&m_mutex);
        m_delegate = nullptr;
        m_mailbox.reset();
    }
    m_captureQueue.waitForIdle();
}

void FUCamera::setDelegate(FUCameraDelegate *delegate)
{
    QMutexLocker lock(&m_mutex);
    m_delegate = delegate;
}

void FUCamera::startCapture()
{
    {
        QMutexLocker lock(&m_mutex);
        // The flag stays set after a source stopped by itself, so a start is refused until
        // stopCapture clears it.
        if (m_hasStarted || m_source->isRunning())
            return;
        m_hasStarted = true;
    }
    m_source->start();
}

void FUCamera::stopCapture()
{
    {
        QMutexLocker lock(&m_mutex);
        m_hasStarted = false;
    }
    m_source->stop();
}

bool FUCamera::hasStarted() const
{
    QMutexLocker lock(&m_mutex);
    return m_hasStarted;
}

void FUCamera::waitForCaptureQueue()
{
    m_captureQueue.waitForIdle();
}

void FUCamera::post(FUSampleBuffer frame)
{
    QMutexLocker lock(&m_mutex);
    m_mailbox = std::move(frame);
    // A drain already queued or running picks this frame up on its next loop, so no second task is
    // queued.
    if (m_draining)
        return;
    m_draining = true;
    m_captureQueue.async([this] { drain(); });
}

void FUCamera::drain()
{
    for (;;) {
        FUSampleBuffer frame;
        FUCameraDelegate *delegate;
        {
            QMutexLocker lock(&m_mutex);
            // The flag is cleared under the same lock post checks, so a frame posted just after
            // still gets a drain queued.
            if (!m_mailbox) {
                m_draining = false;
                return;
            }
            frame = std::move(*m_mailbox);
            m_mailbox.reset();
            delegate = m_delegate;
        }
        // The delegate is called without the lock, so post can replace the waiting frame while the
        // delegate works.
        if (delegate)
            delegate->didOutputVideoSampleBuffer(frame);
    }
}
