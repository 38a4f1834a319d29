#include "manager/logic/orders/kept_orders.h"

#include "core/dates.h"
#include "core/bidi_text.h"
#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "manager/logic/hub/json_file.h"
#include "platform/file_system.h"
#include "services/errors/error_words.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/lenient_value.h"

#include <QFileInfo>
#include <QPointer>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <cstdio>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// How long a face waits for another over the same folder, which holds the lock for one read and
// one write: on the event loop, so the face's window goes on meanwhile.
constexpr int kLockTries = 20;
constexpr int kLockPauseMs = 10;

QString memoryNotReadText(const std::exception& e) {
    return i18n::trf("مقدرناش نقرا سجل الأوامر اللي لسه مالهاش رد، فمابعتناش حاجة: {0}", {services::errorWords(e)});
}
QString memoryNotKeptText(const std::exception& e) {
    return i18n::trf("مقدرناش نحفظ سجل الأوامر اللي لسه مالهاش رد، فمابعتناش حاجة عشان الأمر مايتنفذش مرتين: {0}",
                     {services::errorWords(e)});
}
QString memorySetAsideText() {
    return i18n::tr("سجل الأوامر اللي لسه مالهاش رد كان بايظ واتشال على جنب، فمابعتناش حاجة. "
                    "راجع الأجهزة لو فيه أمر اتبعت ومجالوش رد، وبعدين ابعت تاني");
}
CmdResult notSent(const QString& words) { return CmdResult{false, words, 0, {}}; }

// A name for a damaged memory set aside that no other copy has, as the shop's database names its
// own: "<file>.damaged-<yyyyMMdd-HHmmss>", numbered when one of that time is there already.
QString setAsideName(platform::FileSystem& files, const QString& path, const QDateTime& localNow) {
    const QString dated = path + QStringLiteral(".damaged-") + localNow.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = dated;
    for (int n = 2; files.exists(name); ++n) name = dated + u'-' + QString::number(n);
    return name;
}

}  // namespace

QString KeptOrders::checkedThenNewText() {
    return i18n::tr("بعد ما تراجع، لو بعته تاني هيتنفذ كأمر جديد");
}

KeptOrders::KeptOrders(MgrData& hub, QString fileName) : _hub(hub), _fileName(std::move(fileName)) {}

bool KeptOrders::remembers(QStringView type) {
    using cloud::Cmd;
    for (const char* look : {Cmd::ping, Cmd::sync, Cmd::backup, Cmd::catalogInfo, Cmd::mgrRec})
        if (type == QLatin1String(look)) return false;
    return true;
}

QCoro::Task<KeptOrders::Begun> KeptOrders::begin() {
    Begun begun{_hub.session(), _hub.shop(), std::nullopt, std::nullopt};
    if (!begun.session) {
        begun.refused = notSent(MgrData::notSignedInText());
        co_return begun;
    }
    // Every order is remembered by the server's time as it is now: the phone's clock may have
    // moved since the server last answered.
    QPointer<KeptOrders> self(this);
    const std::optional<qint64> now = co_await _hub.askServerTime();
    if (!self) {
        begun.refused = notSent(MgrData::notSignedInText());
        co_return begun;
    }
    begun.now = now;
    begun.refused = signInChanged(begun);
    co_return begun;
}

std::optional<CmdResult> KeptOrders::signInChanged(const Begun& begun) const {
    const quint64 now = _hub.session();
    if (now == begun.session) return std::nullopt;
    if (!now) return notSent(MgrData::notSignedInText());
    if (_hub.shop() == begun.shop)
        return notSent(i18n::tr("خرجت ودخلت تاني على نفس الحساب والأمر لسه ماتبعتش، فمابعتناهوش. ابعته تاني لو لسه عايزه"));
    return notSent(i18n::tr("اتعمل دخول بحساب تاني والأمر لسه ماتبعتش، فمابعتناهوش. ابعته تاني لو لسه عايزه"));
}

QCoro::Task<std::optional<QString>> KeptOrders::change(QString shop, std::optional<qint64> now,
                                                        std::function<void(RetryId&)> act) {
    QPointer<KeptOrders> self(this);
    const QString path = _hub.filePath(_fileName);
    std::unique_ptr<platform::FileLock> held;
    for (int tries = 1; !path.isEmpty() && !held; ++tries) {
        try {
            _hub.files().makeDirs(QFileInfo(path).absolutePath());
            held = _hub.files().lockExclusive(path + QStringLiteral(".lock"));
        } catch (const platform::IoError& e) {
            if (e.kind() != platform::IoErrorKind::FileInUse || tries == kLockTries) co_return memoryNotKeptText(e);
        } catch (const std::exception& e) {
            co_return memoryNotKeptText(e);
        }
        if (held) break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(kLockPauseMs));
        // Gone with the face: nothing is changed.
        if (!self) co_return MgrData::notSignedInText();
    }
    co_return _changeHeld(path, shop, now, act);
}

std::optional<QString> KeptOrders::_changeHeld(const QString& path, const QString& shop, std::optional<qint64> now,
                                               const std::function<void(RetryId&)>& act) {
    platform::FileSystem& files = _hub.files();
    Value all = _unsaved;
    if (!path.isEmpty()) {
        const JsonFileRead read = readJsonFile(files, path);
        if (read.failure) {
            try {
                std::rethrow_exception(read.failure);
            } catch (const std::exception& e) {
                return memoryNotReadText(e);
            }
        }
        const bool damaged = read.state == JsonFileRead::State::Unreadable ||
                             (read.state == JsonFileRead::State::Read && !read.value.isMap());
        if (damaged) {
            // Bytes that are not the memory: set aside for a look, so the next order can be sent
            // once the owner has checked what may still run. Each under a name of its own: a
            // later damaged memory never takes the place of one not looked at yet.
            const QString aside = setAsideName(files, path, _hub.localNow());
            try {
                files.replace(path, aside);
            } catch (const std::exception& e) {
                return memoryNotReadText(e);
            }
            std::fprintf(stderr, "manager: %s is damaged and was set aside as %s\n", qPrintable(_fileName),
                         qPrintable(QFileInfo(aside).fileName()));
            return memorySetAsideText();
        }
        all = read.value;
    }
    RetryId mine(_hub.clock());
    mine.load(cloud::asMap(all).value(shop), now);
    act(mine);
    ValueMap kept;
    // Another account's orders are kept while they may still run, as this one's are.
    RetryId other(_hub.clock());
    for (const auto& e : cloud::asMap(all)) {
        if (e.key == shop) continue;
        other.load(e.value, now);
        const Value still = other.toValue(now);
        if (!still.asList().isEmpty()) kept.insert(e.key, still);
    }
    const Value orders = mine.toValue(now);
    if (!orders.asList().isEmpty()) kept.insert(shop, orders);
    if (path.isEmpty()) {
        _unsaved = Value(kept);
        return std::nullopt;
    }
    try {
        writeJsonFile(files, path, Value(kept));
    } catch (const std::exception& e) {
        return memoryNotKeptText(e);
    }
    return std::nullopt;
}

QCoro::Task<CmdResult> KeptOrders::send(QString dev, QString type, ValueMap args) {
    if (!remembers(type)) co_return co_await _hub.commands().send(dev, type, args);
    QPointer<KeptOrders> self(this);
    const Begun begun = co_await begin();
    if (!self) co_return notSent(MgrData::notSignedInText());
    co_return co_await send(begun, dev, type, args);
}

QCoro::Task<CmdResult> KeptOrders::send(const Begun& begun, QString dev, QString type, ValueMap args, ValueMap same) {
    if (begun.refused) co_return *begun.refused;
    if (const std::optional<CmdResult> changed = signInChanged(begun)) co_return *changed;
    if (same.isEmpty()) same = args;
    QString id;
    bool again = false;
    const std::optional<qint64> now = begun.now;
    QPointer<KeptOrders> self(this);
    std::optional<CmdResult> moved;
    const std::function<void(RetryId&)> numbered = [&](RetryId& memory) {
        // The lock may have been waited for: the sign-in is looked at again under it.
        moved = signInChanged(begun);
        if (moved) return;
        again = memory.sentBefore(dev, type, same, now);
        id = memory.idFor(dev, type, same, now);
    };
    const std::optional<QString> notKept = co_await change(begun.shop, now, numbered);
    if (!self) co_return notSent(MgrData::notSignedInText());
    if (notKept) co_return notSent(*notKept);
    if (moved) co_return *moved;
    CmdResult r = co_await _hub.commands().send(dev, type, args, 25, id);
    // Gone with the face: the order stays remembered as it was written before the send.
    if (!self) co_return r;
    // Settled in the account it began in, whoever is signed in now, and not judged: the time read
    // before the wait is old.
    // Any answer of the computer ends the retry: done, refused (it never runs later under the
    // id), or cut short there (the owner is told to check; the next send is a new order).
    const std::function<void(RetryId&)> settled = [&](RetryId& memory) {
        if (r.answered) memory.settled(id);
        else if (!r.mayRun && !again) memory.forget(id);
        else if (r.mayRun) memory.stamped(id, r.writtenAt);
    };
    const std::optional<QString> notSettled = co_await change(begun.shop, std::nullopt, settled);
    if (!self) co_return r;
    // Still remembered as unanswered: at worst the same order sent again is answered from the
    // computer's record.
    if (notSettled) std::fprintf(stderr, "manager: an answer was not kept: %s\n", qPrintable(*notSettled));
    if (r.doneAt > 0)
        r.msg += u'\n' + i18n::trf("ده رد البعتة اللي فاتت ({0})", {core::isolated(_hub.serverTimeText(r.doneAt))});
    if (r.answered && r.mayRun) r.msg += u'\n' + checkedThenNewText();
    co_return r;
}

}  // namespace manager
