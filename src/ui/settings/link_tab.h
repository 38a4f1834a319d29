#pragma once
// The link with the owner's phone: pairing behind the owner's PIN with its QR code, the link's
// health, a sync, a connection test, unlinking, the manager phones with their revocation, and
// the cloud project for developers. Shown in the settings' link tab and in the dialog of the
// header's cloud icon. Leaving it withdraws an offer still waiting.
//
// Everything that hands this computer's cloud link to someone (a code, a revocation, unlinking,
// another project) asks for a PIN, and the link service takes only an owner's; another project
// must be reached over https, since the computer's token and sales travel to it.
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace services {
class CloudSyncService;
}

namespace ui {

struct ShopContext;

class LinkPanel final : public QWidget {
    Q_OBJECT

  public:
    LinkPanel(ShopContext& shop, services::CloudSyncService& sync, QWidget* parent = nullptr);
    ~LinkPanel() override;

    // The outcome line under the buttons; none before any action of this showing.
    const std::optional<QString>& result() const { return _result; }
    bool busy() const { return _busy; }

    void begin();
    // Takes a confirmed offer after an owner's PIN.
    void accept();
    void test();
    void unlink();
    void revoke(const QString& id, const QString& name);
    void save();

  private:
    void _rebuild();
    void _loadPhones();
    void _setBusy(bool busy);

    ShopContext& _shop;
    services::CloudSyncService& _sync;
    QWidget* _content = nullptr;
    QVBoxLayout* _column = nullptr;
    bool _busy = false;
    std::optional<QString> _result;
    bool _advanced = false;
    QString _apiKey;
    QString _dbUrl;
    int _phonesKey = 0;
    bool _wasLinked = false;
    QList<QPair<QString, QString>> _phones;
    bool _rebuildQueued = false;
};

// The settings' link tab: the panel on a scrolling page.
QWidget* linkTab(ShopContext& shop, QWidget* parent);

// The panel in its own dialog over context; returns at once, the dialog deletes itself.
void showLinkDialog(QWidget* context, ShopContext& shop);

}  // namespace ui
