/*
 * Gives each network-failure and unreadable-answer kind a fixed English text, which the exception
 * constructors hand to std::runtime_error as what(); none of these texts carries a URL.
 */
#include "services/sync/fb_exception.h"

namespace cloud {

const char* FbNetworkError::textOf(Kind kind) {
    switch (kind) {
    case Kind::Refused: return "cloud connection refused";
    case Kind::NoHost: return "cloud host not found";
    case Kind::Tls: return "cloud TLS handshake failed";
    case Kind::Timeout: return "cloud did not answer in time";
    case Kind::Reset: return "cloud connection closed before the answer ended";
    case Kind::Closed: return "cloud client closed";
    case Kind::Other: break;
    }
    // Reached for Other and for any value outside the enum's listed kinds; the answer errors'
    // NotJson likewise falls through to their general text.
    return "cloud network failure";
}

const char* FbAnswerError::textOf(Kind kind) {
    switch (kind) {
    case Kind::NotUtf8: return "cloud answer is not valid UTF-8";
    case Kind::NotJson: break;
    case Kind::TooLarge: return "cloud answer is larger than this client takes";
    }
    return "cloud answer is not the JSON expected";
}

}  // namespace cloud
