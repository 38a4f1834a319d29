/*
 * Turns images into barcode texts with ZXing. decodeBarcodes shrinks an image, turns it grey and
 * returns the text of each valid result. ImageFeedScanner decodes every image it is fed.
 * CameraScanner builds a camera session on start and decodes frames from its video sink, at most
 * one per kDecodeGapMs. Both emit frameReady for each image, and detected only when codes were
 * found.
 */
#include "platform/barcode_scanner.h"

#include <QCamera>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <ZXing/ReadBarcode.h>

namespace platform {

QStringList decodeBarcodes(const QImage& image) {
    if (image.isNull()) return {};
    // Only wider images are scaled down to kDecodeWidth, keeping the aspect ratio.
    QImage grey = image.width() > kDecodeWidth ? image.scaledToWidth(kDecodeWidth, Qt::FastTransformation) : image;
    grey = grey.convertToFormat(QImage::Format_Grayscale8);
    // bytesPerLine is passed as the row stride because Qt pads each row of an image to a multiple
    // of 4 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    QStringList out;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints))
        if (r.isValid()) out.append(QString::fromStdString(r.text()));
    return out;
}

void ImageFeedScanner::feed(const QImage& image) {
    emit frameReady(image);
    const QStringList codes = decodeBarcodes(image);
    if (!codes.isEmpty()) emit detected(codes);
}

struct CameraScanner::Camera {
    QCamera camera;
    QMediaCaptureSession session;
    QVideoSink sink;
    QElapsedTimer clock;
};

CameraScanner::CameraScanner(QObject* parent) : BarcodeScanner(parent) {}
CameraScanner::~CameraScanner() = default;

bool CameraScanner::available() { return !QMediaDevices::videoInputs().isEmpty(); }

void CameraScanner::start() {
    // With no camera, only failed is emitted and no session is created, so setTorch stays a no-op.
    if (!available()) {
        emit failed();
        return;
    }
    _camera = std::make_unique<Camera>();
    _camera->clock.start();
    _camera->session.setCamera(&_camera->camera);
    _camera->session.setVideoSink(&_camera->sink);
    connect(&_camera->camera, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError) emit failed();
    });
    connect(&_camera->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        const QImage image = frame.toImage();
        if (image.isNull()) return;
        emit frameReady(image);
        // Decoding runs on this thread and blocks it, so frames that arrive meanwhile are not
        // decoded; the gap keeps the picture smooth between decodes.
        const qint64 now = _camera->clock.elapsed();
        if (now - _lastDecode < kDecodeGapMs) return;
        _lastDecode = now;
        const QStringList codes = decodeBarcodes(image);
        if (!codes.isEmpty()) emit detected(codes);
    });
    _camera->camera.start();
}

void CameraScanner::setTorch(bool on) {
    // Before start, or after a failed one, there is no camera and the call does nothing. Torch
    // support is checked because not every camera has a torch.
    if (!_camera) return;
    if (_camera->camera.isTorchModeSupported(QCamera::TorchOn))
        _camera->camera.setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
}

namespace {

class CameraSource final : public ScannerSource {
  public:
    std::unique_ptr<BarcodeScanner> open() override { return std::make_unique<CameraScanner>(); }
};

}  // namespace

ScannerSource& ScannerSource::system() {
    // The program has one source, made on first use; each open gives a new CameraScanner.
    static CameraSource source;
    return source;
}

}  // namespace platform
