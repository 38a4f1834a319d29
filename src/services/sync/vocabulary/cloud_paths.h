#pragma once
// Where everything lives in the cloud tree, and the kinds of remote commands. The shop
// computers and the owner's phone meet only there; both build their paths here.
//
// Paths are relative to the database root, without a leading or trailing "/"; ids are put in
// as they are (the client escapes each segment when it builds a URL).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace cloud {

class CloudPaths {
  public:
    explicit CloudPaths(QString shop) : _shop(std::move(shop)) {}
    const QString& shop() const { return _shop; }
    // The shop's own node: a merge of several of its paths is written there, each key one of the
    // paths below as under() gives it.
    QString root() const { return QStringLiteral("shops/") + _shop; }
    // path, one of this shop's paths below, as a key of a merge written at root().
    QString under(const QString& path) const { return path.mid(base().size()); }

    QString meta() const { return base() + QStringLiteral("meta"); }
    QString devices() const { return base() + QStringLiteral("devices"); }
    QString device(const QString& dev) const { return devices() + u'/' + dev; }
    QString liveAll() const { return base() + QStringLiteral("live"); }
    QString live(const QString& dev) const { return liveAll() + u'/' + dev; }
    QString days(const QString& dev) const { return base() + QStringLiteral("days/") + dev; }
    QString sales(const QString& dev) const { return base() + QStringLiteral("sales/") + dev; }
    QString stock(const QString& dev) const { return base() + QStringLiteral("stock/") + dev; }
    QString expiry(const QString& dev) const { return base() + QStringLiteral("expiry/") + dev; }
    QString shifts(const QString& dev) const { return base() + QStringLiteral("shifts/") + dev; }
    QString debtors(const QString& dev) const { return base() + QStringLiteral("debtors/") + dev; }
    QString expenses(const QString& dev) const { return base() + QStringLiteral("expenses/") + dev; }
    QString ctl(const QString& dev) const { return base() + QStringLiteral("ctl/") + dev; }
    QString lock(const QString& dev) const { return ctl(dev) + QStringLiteral("/lock"); }
    QString cmd(const QString& dev, const QString& id) const { return ctl(dev) + QStringLiteral("/cmds/") + id; }
    QString outAll() const { return base() + QStringLiteral("out"); }
    QString out(const QString& id) const { return outAll() + u'/' + id; }

    static QString member(const QString& shop, const QString& uid) {
        return QStringLiteral("members/") + shop + u'/' + uid;
    }
    static QString pair(const QString& code) { return QStringLiteral("pair/") + code; }

  private:
    QString base() const { return root() + u'/'; }
    QString _shop;
};

// The remote command kinds: the wire value of a command's "type".
struct Cmd {
    static constexpr auto ping = "ping";
    static constexpr auto message = "message";
    static constexpr auto closeShift = "close_shift";
    static constexpr auto setPrice = "set_price";
    static constexpr auto setActive = "set_active";
    static constexpr auto adjustStock = "adjust_stock";
    static constexpr auto voidSale = "void_sale";
    static constexpr auto sync = "sync";
    static constexpr auto backup = "backup";
    static constexpr auto quit = "quit";
    static constexpr auto mgrRec = "mgr_rec";
    static constexpr auto upsertProduct = "upsert_product";
    static constexpr auto mobileSale = "mobile_sale";
    static constexpr auto catalogInfo = "catalog_info";

    // Every kind with its label in the UI language, in the order the phone lists them;
    // translated when called.
    static QList<QPair<QString, QString>> labels();
    // The label of the kind type, translated; the type itself for a kind without one.
    static QString label(QStringView type);

    // A computer carries out an order of a kind that acts on the counter as it is now (a shift
    // close, a quit, a void, a sale) only while the server's time is at most kLateMs past the
    // order's stamp, and refuses it as late after that; every other kind it carries out at any
    // age.
    static constexpr qint64 kLateMs = 15 * 60'000;
    static bool refusedWhenLate(QStringView type);

    // An order's identity is its send. The phone sends an order again under its id only to
    // retry that very send while its answer is missing, and at most kRetryMs after its last send
    // by the server's time (the late window, and a margin: a reading of the server's time may
    // lag it by a minute, and a slow line delays the write's stamp); after that, the same words
    // are a new order. A computer keeps its record of an order, done or refused, kRecordMs after
    // it last answered a delivery of it, by the server's time: longer than any retry it answers,
    // with room for clocks read a minute off and an answer sent late, and no longer.
    static constexpr qint64 kRetryMs = kLateMs + 2 * 60'000;
    static constexpr qint64 kRecordMs = kRetryMs + 60 * 60'000;
};

}  // namespace cloud
