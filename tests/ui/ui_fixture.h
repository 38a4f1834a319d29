#pragma once
// What the shop face's tests share: the application object (created once, offscreen), a
// temporary data folder, a fixed clock, and fakes of the users, the sync and the manager face
// that a test can drive (lock, message, unlock; sign in; fail an audit).
#include "core/i18n.h"
#include "data/product.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/services.h"
#include "services/sync/link/sync_service.h"
#include "ui/login/session.h"
#include "ui/start/tovra_application.h"
#include "ui_kit/manager_face.h"
#include "ui_kit/theme.h"
#include "window_keys.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <ostream>
#include <stdexcept>

// Texts in failure messages as text, not as arrays of UTF-16 units (every UI test file).
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace uitest {

// Milliseconds of a Cairo local date-time "2026-03-05T10:00:00".
inline qint64 cairo(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

class FakeSession final : public ui::Session {
  public:
    const data::AppUser* current() const override { return user ? &*user : nullptr; }
    bool hasUsers() const override { return users; }
    bool hasBusinessData() const override { return business; }
    bool can(const QString& p) const override { return user && user->can(p); }
    ui::ApprovalAnswer approve(const QString& permission, const QString& pin,
                               const std::optional<services::perm::DiscountAsk>& discount) override {
        tries.append(permission + "/" + pin);
        if (platform::Clock::instance().nowMs() < lockedUntil) return {std::nullopt, refusal};
        const bool covers = !discount || services::perm::approvesDiscount(&approver, *discount);
        if (pin == approverPin && covers) return {approver, {}};
        if (++failed >= 5 && lockAfterFive) {
            lockedUntil = platform::Clock::instance().nowMs() + 300000;
            return {std::nullopt, refusal};
        }
        return {};
    }
    qint64 approvalsLockedUntil() const override { return lockedUntil; }
    void audit(const QString& action, const QString& detail) override {
        if (failAudit) throw std::runtime_error("disk full");
        audits.append(action + ": " + detail);
    }
    QString dataDir() const override { return QStringLiteral("/shop/data"); }
    void notify() { emit changed(); }

    std::optional<data::AppUser> user;
    bool users = false, business = false;
    // A manager who may give up to 20 % off.
    data::AppUser approver{
        .id = "u2", .name = QStringLiteral("منى"), .role = "manager", .maxDiscountBps = 2000};
    QString approverPin = QStringLiteral("4321");
    QString refusal = QStringLiteral("الموافقات متوقفة 5 دقايق");
    bool lockAfterFive = false;
    int failed = 0;
    qint64 lockedUntil = 0;
    bool failAudit = false;
    QStringList tries, audits;
};

class FakeSync final : public services::SyncService {
  public:
    void start() override { ++starts; }
    void syncNow() override {}
    void lock(const QString& message = {}) { setLock(true, message); }
    void unlock() { setLock(false, {}); }
    void message(const QString& text, qint64 at) { setManagerMessage(text, at); }
    int starts = 0;
};

class FakeManager final : public ui::ManagerFace {
  public:
    bool unlocked() const override { return open; }
    void pause() override { ++pauses; }
    void resume() override {}
    QWidget* createRoot(std::function<void()> back, QWidget* parent) override {
        switchBack = std::move(back);
        auto* w = new QLabel(QStringLiteral("manager"), parent);
        w->setObjectName(QStringLiteral("fakeManagerRoot"));
        return w;
    }
    void setOpen(bool on) {
        open = on;
        emit changed();
    }
    bool open = false;
    int pauses = 0;
    std::function<void()> switchBack;
};

// A product on the shelf: its cost half its price.
inline data::Product product(const QString& id, const QString& name, qint64 price, const QString& barcode = {}) {
    data::Product p;
    p.id = id;
    p.name = name;
    p.price = price;
    p.cost = price / 2;
    p.barcode = barcode;
    return p;
}

// The visible top-level widget of that object name, or null.
inline QWidget* topLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == objectName) return w;
    return nullptr;
}

template <typename T = QWidget>
T* child(QWidget* parent, const QString& objectName) {
    return parent ? parent->findChild<T*>(objectName) : nullptr;
}

// Types text into a widget key by key; characters beyond ASCII (Arabic-Indic digits, letters)
// arrive as key events carrying their text, as a keyboard layout sends them.
inline void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// The answer of a task that has finished, or of one that finishes while events are processed.
template <typename T>
T answer(QCoro::Task<T>& task) {
    return QCoro::waitFor(task);
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::setAppLang(QStringLiteral("ar"));
        i18n::setReceiptLang(QStringLiteral("ar"));
        qApp->setLayoutDirection(Qt::RightToLeft);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QApplication::processEvents();
        i18n::setAppLang(QStringLiteral("ar"));
        ui::InputGate::setBlocked(false);
    }
    services::StartOptions optionsAt(const QString& dir) { return {dir, nullptr, _box.get()}; }

    QTemporaryDir _tmp;
    platform::FixedClock _clock{cairo("2026-03-05T10:00:00")};
    platform::ScopedClock _clockScope{_clock};
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.path() + "/user/secret.key");
};

}  // namespace uitest
