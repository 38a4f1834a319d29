#pragma once
// Tells a barcode scanner's burst of keystrokes apart from a person typing, so a scanner that
// sends no Enter still adds its code. Every edit of the code field is stamped on a monotonic
// clock (the wall clock may jump while a shop's computer sets its time); a text of at least six
// digits whose last edits came at most 35 ms apart on average is a scan, to be submitted 140 ms
// later unless another edit comes first. The clock is injected so tests can play any rhythm.
#include <QString>
#include <deque>
#include <functional>

namespace ui {

class ScanBurstDetector {
  public:
    // Milliseconds on a clock that never goes back.
    using MonotonicMs = std::function<qint64()>;

    static constexpr int kKeepTimes = 40;
    static constexpr int kMinDigits = 6;
    static constexpr double kMaxMeanGapMs = 35.0;
    static constexpr int kSubmitDelayMs = 140;

    // Without a clock, the process's steady clock.
    explicit ScanBurstDetector(MonotonicMs now = {});

    // Records one edit that left text in the field and answers whether that text is a scan to
    // submit after kSubmitDelayMs (the caller cancels any pending submit on every edit).
    bool edit(const QString& text);
    void reset() { _times.clear(); }

    // After edit(): whether text looks like a scan still arriving (digits only, the last edit
    // within kMaxMeanGapMs of the one before), so work that only a person reads can wait for the
    // burst to end. Typing by hand is never this fast.
    bool burstLikely(const QString& text) const;

    const std::deque<qint64>& times() const { return _times; }

  private:
    MonotonicMs _now;
    std::deque<qint64> _times;
};

}  // namespace ui
