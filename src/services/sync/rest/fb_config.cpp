/*
 * Implements the cloud value types: trimming and checking the database address, judging a token's
 * remaining life against platform::Clock, scaling every time limit for tests, and assembling the
 * build's transport.
 */
#include "services/sync/rest/fb_config.h"

#include "platform/clock.h"
#include "platform/cloud_defaults.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace cloud {

QString FbConfig::dbBase() const {
    return _dbUrl.endsWith(u'/') ? _dbUrl.chopped(1) : _dbUrl;
}

QString FbConfig::dbHost() const {
    // A URL that fails strict parsing yields an empty host, not a partial one.
    const QUrl url(_dbUrl, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

bool isHttpsUrl(const QString& url) {
    return url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

bool FbConfig::valid() const {
    return !_apiKey.isEmpty() && isHttpsUrl(_dbUrl);
}

bool FbAuth::valid() const {
    // With expiresAtMs at 0 the bound is -120000, so any real clock reading fails and a renewal
    // follows.
    return !idToken.isEmpty() && platform::Clock::instance().nowMs() < expiresAtMs - 120000;
}

FbTimings FbTimings::scaled(double factor) {
    const auto scale = [factor](int v) { return std::max(1, int(std::lround(v * factor))); };
    FbTimings t;
    t.connectMs = scale(t.connectMs);
    t.responseMs = scale(t.responseMs);
    t.bodyMs = scale(t.bodyMs);
    // keepAliveS counts seconds, so its floor is 1 s; factor 0.01 turns 50 into lround(0.5) = 1.
    t.keepAliveS = std::max(1, int(std::lround(t.keepAliveS * factor)));
    t.streamIdleMs = scale(t.streamIdleMs);
    t.secondMs = scale(t.secondMs);
    t.syncStartMs = scale(t.syncStartMs);
    t.syncDebounceMs = scale(t.syncDebounceMs);
    t.syncPushMs = scale(t.syncPushMs);
    t.syncLiveMs = scale(t.syncLiveMs);
    t.syncAnswerWaitMs = scale(t.syncAnswerWaitMs);
    t.syncAnswerRetryMs = scale(t.syncAnswerRetryMs);
    t.syncPhoneWaitMs = scale(t.syncPhoneWaitMs);
    t.syncQuitMs = scale(t.syncQuitMs);
    return t;
}

FbTransport FbTransport::builtIn() {
    FbTransport t;
    t.identityHost = platform::builtInFbIdentityHost();
    t.tokenHost = platform::builtInFbTokenHost();
    return t;
}

}  // namespace cloud
