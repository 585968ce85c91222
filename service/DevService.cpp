/*
 * Assembles the local service. The constructor builds one ServiceState from the options and a seed
 * made at the current time, and hands it by reference to every route group. It also installs their
 * routes on one QHttpServer, with request logging and a 404 fallback. `start` must then run once:
 * it settles the signaling secret and the data folder, stores the seed files, and opens the HTTP,
 * signaling, push and optional media listeners. It stops at the first failure, and `readyLine`
 * reports the ports that resulted.
 */
#include "DevService.h"

#include "HttpPortListener.h"
#include "signaling/SignalingKey.h"

#include <QDir>
#include <QFileInfo>
#include <QHttpServerRequest>

namespace {

ServiceState stateFor(const DevServiceOptions &options)
{
    ServiceState state;
    state.options = options;
    state.servedVersion = options.appVersion;
    state.seed = SeedData::make(QDateTime::currentDateTimeUtc());
    return state;
}

} // namespace

// Members are built in declaration order, which puts m_state and m_http before every member that
// keeps a reference to them.
DevService::DevService(const DevServiceOptions &options, QObject *parent)
    : QObject(parent)
    , m_state(stateFor(options))
    , m_push(m_state)
    , m_api(m_state)
    , m_files(m_state)
    , m_page(m_state)
    , m_control(m_state, m_push)
    , m_signaling(m_state)
    , m_teacher(m_state, m_signaling.hub())
    , m_webSockets(m_http)
    , m_media(m_state.seed)
    , m_mediaControl(m_media)
{
    m_api.install(m_http);
    m_files.install(m_http);
    m_page.install(m_http);
    m_signaling.install(m_http, m_webSockets);
    m_teacher.install(m_http);
    m_teacher.setMediaRelay(&m_media);
    m_mediaControl.install(m_http);
    m_control.install(m_http);
    // Upgrades to /media go to the relay's thread before the HTTP server
    // reads them; a plain request there is answered 426.
    m_webSockets.add(QStringLiteral("/media"), nullptr);
    // Every answered request except control commands is logged with a rising arrival number, so
    // reading the log through a control command does not add to it.
    m_http.afterRequest([this](QHttpServerResponse &&response, const QHttpServerRequest &request) {
        if (!ControlRoutes::isControlPath(request.url().path()))
            m_state.log.record(request, ++m_state.arrivals);
        return std::move(response);
    });
    // Requests that no route claims are logged whatever their path, then answered 404.
    m_http.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        m_state.log.record(request, ++m_state.arrivals);
        responder.write(QHttpServerResponder::StatusCode::NotFound);
    });
}

bool DevService::start(QString *errorText)
{
    // With no secret file, a new random secret is drawn, so tokens from an earlier run are
    // refused. When readSecret gives nothing, start returns false without writing errorText
    // itself.
    if (m_state.options.signalingSecretFile.isEmpty()) {
        m_state.signalingSecret = SignalingKey::randomSecret();
    } else if (const auto secret = SignalingKey::readSecret(m_state.options.signalingSecretFile, errorText)) {
        m_state.signalingSecret = *secret;
    } else {
        return false;
    }
    QString dataDir = m_state.options.dataDir;
    if (dataDir.isEmpty()) {
        // The temporary folder lasts as long as this DevService, since QTemporaryDir removes it
        // when destroyed.
        m_temporaryData = std::make_unique<QTemporaryDir>();
        dataDir = m_temporaryData->path();
    }
    if (!QDir().mkpath(dataDir)) {
        *errorText = QStringLiteral("cannot create the data folder %1").arg(dataDir);
        return false;
    }
    // The canonical form lets FileHost::resolve compare resolved paths with it by prefix. It must
    // be set before storeSeedFiles, which writes into it.
    m_state.dataDir = QFileInfo(dataDir).canonicalFilePath();
    m_files.storeSeedFiles();

    // The listener is owned by m_http. GET upgrades to /media are diverted to the relay, and all
    // other connections reach the HTTP server.
    auto *listener = new HttpPortListener(QByteArrayLiteral("/media"),
                                          [this](QTcpSocket *socket) { m_media.accept(socket); }, &m_http);
    if (listener->listen(m_state.options.host, m_state.options.httpPort)) {
        m_http.bind(listener);
        // serverPort gives the port actually bound, which matters when httpPort is 0.
        m_httpPort = listener->serverPort();
    }
    // m_httpPort is still 0 when listen failed.
    if (m_httpPort == 0) {
        *errorText = QStringLiteral("cannot listen for HTTP on %1:%2")
                         .arg(m_state.options.host.toString())
                         .arg(m_state.options.httpPort);
        return false;
    }
    // With no signaling port given, signaling shares the HTTP port.
    if (!m_signaling.listen(m_state.options.host, m_state.options.signalingPort.value_or(m_httpPort), m_httpPort,
                            errorText))
        return false;
    if (!m_push.listen(m_state.options.host, m_state.options.pushPort)) {
        *errorText = QStringLiteral("cannot listen for the push socket on %1:%2: %3")
                         .arg(m_state.options.host.toString())
                         .arg(m_state.options.pushPort)
                         .arg(m_push.errorString());
        return false;
    }
    // The relay gets a listener of its own only when a media port was set. A result of 0 from
    // listen means failure.
    if (m_state.options.mediaPort) {
        m_mediaPort = m_media.listen(m_state.options.host, *m_state.options.mediaPort, errorText);
        if (m_mediaPort == 0)
            return false;
    }
    return true;
}

QString DevService::readyLine() const
{
    const QString host = m_state.options.host.toString();
    // When the relay has no port of its own, the media address shows the HTTP port, where /media
    // is also answered.
    return QStringLiteral("vantiko-devservice ready http=%1:%2 push=%1:%3 signaling=ws://%1:%4/signaling "
                          "media=ws://%1:%5/media data=%6")
        .arg(host)
        .arg(m_httpPort)
        .arg(m_push.port())
        .arg(m_signaling.port())
        .arg(m_mediaPort ? m_mediaPort : m_httpPort)
        .arg(m_state.dataDir);
}
