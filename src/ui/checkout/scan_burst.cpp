/*
 * Implements the scan test: edit() stamps the clock, keeps the 40 newest stamps and judges a text
 * of six or more plain digits by the mean gap over its last edits, while burstLikely looks only at
 * the newest gap. The default clock is a single QElapsedTimer shared by every detector in the
 * process, started on its first use.
 */
#include "ui/checkout/scan_burst.h"

#include "core/digits.h"

#include <QElapsedTimer>
#include <algorithm>

namespace ui {

ScanBurstDetector::ScanBurstDetector(MonotonicMs now) : _now(std::move(now)) {
    if (!_now) {
        _now = [] {
            static QElapsedTimer timer = [] {
                QElapsedTimer t;
                t.start();
                return t;
            }();
            return timer.elapsed();
        };
    }
}

bool ScanBurstDetector::edit(const QString& text) {
    _times.push_back(_now());
    while (_times.size() > size_t(kKeepTimes)) _times.pop_front();

    // Eastern digits are converted first, so a scan read through another keyboard layout still
    // counts as digits.
    const QString w = core::toWesternDigits(text.trimmed());
    if (w.size() < kMinDigits) return false;
    for (QChar c : w)
        if (c < u'0' || c > u'9') return false;

    const qint64 c = qint64(_times.size());
    if (c < 2) return false;
    // n is the text's length, kept between 2 and the number of stamps. For 8 digits stamped at 0,
    // 30, …, 210 ms: (210 − 0) / 7 = 30 ≤ 35, so the text is a scan.
    const qint64 n = std::clamp<qint64>(w.size(), 2, c);
    const qint64 newest = _times[size_t(c - 1)];
    const qint64 oldest = _times[size_t(c - n)];
    const double meanGap = double(newest - oldest) / double(n - 1);
    return meanGap <= kMaxMeanGapMs;
}

bool ScanBurstDetector::burstLikely(const QString& text) const {
    if (_times.size() < 2) return false;
    const QString w = core::toWesternDigits(text.trimmed());
    if (w.size() < 2) return false;
    for (QChar c : w)
        if (c < u'0' || c > u'9') return false;
    return double(_times.back() - _times[_times.size() - 2]) <= kMaxMeanGapMs;
}

}  // namespace ui
