#pragma once
// Reading barcodes and QR codes from a camera picture. A BarcodeScanner shows frames through
// frameReady() and reports the codes of a frame through detected(); failed() when the camera
// cannot start or stops with an error. ScannerSource makes the scanner a page uses: this
// machine's camera, or a test's feed of still images or scripted texts.
#include "platform/swappable.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>

namespace platform {

// The texts of the codes in image, first found first; the image is read as a grey copy at
// most kDecodeWidth pixels wide.
QStringList decodeBarcodes(const QImage& image);
inline constexpr int kDecodeWidth = 640;

class BarcodeScanner : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    // Starts the picture; failed() when there is none.
    virtual void start() = 0;
    virtual void setTorch(bool on) = 0;

  signals:
    void detected(const QStringList& codes);
    void failed();
    void frameReady(const QImage& frame);
};

// Frames from the machine's first camera, decoded one at a time at most every kDecodeGapMs on
// the UI thread.
class CameraScanner final : public BarcodeScanner {
    Q_OBJECT

  public:
    static constexpr int kDecodeGapMs = 200;
    explicit CameraScanner(QObject* parent = nullptr);
    ~CameraScanner() override;
    // Whether the machine lists a camera.
    static bool available();
    void start() override;
    void setTorch(bool on) override;

  private:
    struct Camera;
    std::unique_ptr<Camera> _camera;
    qint64 _lastDecode = -kDecodeGapMs;
};

// Still images put through the same decoding as the camera's frames.
class ImageFeedScanner final : public BarcodeScanner {
    Q_OBJECT

  public:
    using BarcodeScanner::BarcodeScanner;
    void start() override { _started = true; }
    void setTorch(bool on) override { _torch = on; }
    // Shows image and reports its codes when it has any.
    void feed(const QImage& image);
    bool started() const { return _started; }
    bool torch() const { return _torch; }

  private:
    bool _started = false;
    bool _torch = false;
};

// Reports given texts as if read; for tests and screenshots.
class ScriptedScanner final : public BarcodeScanner {
    Q_OBJECT

  public:
    using BarcodeScanner::BarcodeScanner;
    void start() override { _started = true; }
    void setTorch(bool on) override { _torch = on; }
    void read(const QStringList& codes) { emit detected(codes); }
    void fail() { emit failed(); }
    bool started() const { return _started; }
    bool torch() const { return _torch; }

  private:
    bool _started = false;
    bool _torch = false;
};

class ScannerSource : public Swappable<ScannerSource> {
  public:
    virtual ~ScannerSource() = default;
    virtual std::unique_ptr<BarcodeScanner> open() = 0;
    // The machine's camera.
    static ScannerSource& system();
};
using ScopedScannerSource = ScannerSource::Scoped;

// A source that hands out scanners made by a function (a test keeps a pointer to each).
class FunctionScannerSource final : public ScannerSource {
  public:
    explicit FunctionScannerSource(std::function<std::unique_ptr<BarcodeScanner>()> make) : _make(std::move(make)) {}
    std::unique_ptr<BarcodeScanner> open() override { return _make(); }

  private:
    std::function<std::unique_ptr<BarcodeScanner>()> _make;
};

}  // namespace platform
