#pragma once
// The receipt design tab: the shop's details printed on top, presets, the logo, which sections
// print and how large, the receipt's barcode and QR code, up to three QR codes of shop links
// and the paper width, beside a live preview of a sample receipt rendered as the printer gets it.
//
// Controls stay put while the person works (a slider being dragged, a field being typed in):
// after each settings change the tab updates their values and which ones show, instead of
// building them anew. The preview renders 220 ms after the last change, never two at once; a
// change during a render causes one more render after it.
#include "services/print/blocks.h"
#include "services/settings/shop_links.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QVBoxLayout;

namespace ui {

struct ShopContext;

QWidget* receiptTab(ShopContext& shop, QWidget* parent);

// The links the shop may open from the settings: web pages and phone numbers, which is what
// the shop links make. A typed file path or any other scheme could start a program.
bool openableLink(const QUrl& url);

// The outside world the tab asks: a file picker and the system's link opener. Tests install
// their own for the life of a scope.
struct ReceiptTabHooks {
    // The chosen file's path, or empty when cancelled. Waits without a nested event loop.
    std::function<QCoro::Task<QString>(QWidget* parent, QString title, QString filter)> pickFile;
    // True when the system opened the link.
    std::function<bool(const QUrl&)> openUrl;

    static ReceiptTabHooks& current();
};

class ScopedReceiptTabHooks {
  public:
    explicit ScopedReceiptTabHooks(ReceiptTabHooks hooks);
    ~ScopedReceiptTabHooks();
    ScopedReceiptTabHooks(const ScopedReceiptTabHooks&) = delete;
    ScopedReceiptTabHooks& operator=(const ScopedReceiptTabHooks&) = delete;

  private:
    ReceiptTabHooks _saved;
};

class LinkRows;

class ReceiptTab final : public QWidget {
    Q_OBJECT

  public:
    ReceiptTab(ShopContext& shop, QWidget* parent = nullptr);

    // How many previews were rendered (failed ones included) and whether one shows.
    int renders() const { return _renders; }
    const QByteArray& image() const { return _image; }

    QCoro::Task<> pickLogo();
    void removeLogo();
    QCoro::Task<> testPrint();
    QCoro::Task<> resetDesign();
    void setPaper(const QString& paper);
    // Opens the link when it is one the shop may open; otherwise, or when the system fails,
    // the error toast.
    void open(const QString& link);

    // Renders the preview from now on through render (the print service's preview by default).
    using Renderer = std::function<QCoro::Task<QByteArray>(print::Blocks)>;
    void useRenderer(Renderer render) { _render = std::move(render); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildList();
    QWidget* buildPreview();
    void arrange();
    void sync();
    void queue();
    QCoro::Task<> refresh();
    void showImage();

    ShopContext& _shop;
    Renderer _render;
    QScrollArea* _list = nullptr;
    QWidget* _preview = nullptr;
    QLabel* _sheet = nullptr;
    QScrollArea* _sheetView = nullptr;
    QWidget* _spinner = nullptr;
    QBoxLayout* _layout = nullptr;
    QTimer* _debounce = nullptr;
    QByteArray _image;
    bool _busy = false;
    bool _rendering = false;
    bool _rerun = false;
    int _renders = 0;
    bool _wide = true;
    QList<services::ShopLink> _links;
    // What follows the settings: each updates its controls from them.
    QList<std::function<void()>> _followers;
    friend class LinkRows;
};

}  // namespace ui
