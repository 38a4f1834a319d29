#pragma once
// What each kind of the owner's orders does on this computer: one table of kinds, each with its
// handler and its two rules (whether it must not run late, whether its answer waits for the
// upload that carries its change). A handler works through the counter's own services as the
// remote actor, holds the phone's numbers to the counter's own limits, and throws EngineError
// for a refused order, and for one that would do nothing (a product or an invoice this computer
// does not have, no shift to close): an order that did nothing is never answered done. An
// unknown kind is answered, not refused: an older computer cannot tell what it would do.
#include "data/product.h"
#include "mireld/value.h"
#include "services/errors/engine_error.h"

#include <QHash>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace data {
class Db;
struct Sale;
}  // namespace data

namespace services {

class AppSettings;
class Auth;
class Catalog;
class Engine;

// A value of an order as text the way the phone wrote it: a text as it is, a number or flag as
// JSON, nothing as empty.
QString commandText(const mireld::Value& v);
// A number argument of an order rounded half away from zero; none when missing or not a number.
std::optional<qint64> commandNumber(const mireld::ValueMap& cmd, const char* key);

// An order's answer: its text for the owner, and its data (null for kinds without any).
struct RemoteCommandResult {
    QString msg;
    mireld::Value data;
};

// What the orders ask of the link that runs them.
struct RemoteCommandHooks {
    std::function<int()> pending;  // the unsent sales, counted afresh
    std::function<void(const QString&)> showMessage;
    std::function<void()> requestClose;
    std::function<QCoro::Task<>()> syncAll;  // everything up, the whole stock map included
    std::function<void(const data::Sale&)> saleMade;
    std::function<void()> quitSoon;
};

class RemoteCommandHandlers {
  public:
    RemoteCommandHandlers(data::Db& db, AppSettings& settings, Engine& engine, Catalog& catalog, Auth& auth,
                          RemoteCommandHooks hooks);

    // The actor of the work an order does.
    static Actor remoteActor();
    // Kinds that act on the counter as it is now: refused when late or stamped ahead.
    static bool guarded(const QString& type);
    // Kinds that change what the phone sees: answered after the upload that carries it.
    static bool changesState(const QString& type);

    // Carries out one order of kind type.
    QCoro::Task<RemoteCommandResult> handle(QString type, mireld::ValueMap cmd);

  private:
    using Handler = QCoro::Task<RemoteCommandResult> (RemoteCommandHandlers::*)(mireld::ValueMap);
    struct Kind {
        Handler handler = nullptr;
        bool changesState = false;
    };
    static const QHash<QString, Kind>& kinds();
    // The product the order names by "productId", none when there is none.
    std::optional<data::Product> _product(const mireld::ValueMap& cmd) const;

    QCoro::Task<RemoteCommandResult> _ping(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _message(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _closeShift(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _setPrice(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _setActive(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _adjustStock(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _voidSale(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _sync(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _backup(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _catalogInfo(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _upsertProduct(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _mobileSale(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _quit(mireld::ValueMap cmd);
    QCoro::Task<RemoteCommandResult> _managerRecord(mireld::ValueMap cmd);

    data::Db& _db;
    AppSettings& _settings;
    Engine& _engine;
    Catalog& _catalog;
    Auth& _auth;
    RemoteCommandHooks _hooks;
};

}  // namespace services
