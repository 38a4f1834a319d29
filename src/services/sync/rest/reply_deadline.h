#pragma once
// The time limits of one network answer, kept by a timer that follows the answer's phases:
// connecting (with the TLS handshake), waiting for the headers once the request is sent, and
// reading the body. Over a limit, the answer is aborted and timedOut() tells why.
#include "services/errors/fb_exception.h"
#include "services/sync/rest/fb_config.h"

#include <QNetworkReply>
#include <QObject>
#include <QTimer>

namespace cloud {

class ReplyDeadline : public QObject {
    Q_OBJECT

  public:
    // Watches reply (becomes its child). bodyMs 0 leaves the body unlimited (streams keep
    // their own idle limit).
    ReplyDeadline(QNetworkReply* reply, const FbTimings& timings, int bodyMs);
    bool timedOut() const { return _timedOut; }

    // The network failure of a finished reply, none when the cloud answered with a status.
    static std::optional<FbNetworkError::Kind> failureOf(const QNetworkReply& reply, bool timedOut);

  private:
    void arm(int ms);
    QNetworkReply* _reply;
    QTimer _timer;
    bool _timedOut = false;
};

}  // namespace cloud
