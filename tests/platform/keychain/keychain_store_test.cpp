// The keychain store against a real Secret Service: the keyring daemon that with_keyring.sh
// starts for this run. A second run of this program with no session bus shows that nothing
// falls back to a plain file.
#include "platform/credential_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Makes one QCoreApplication on the first call and keeps it for the process's life; argc and argv
// are static because Qt holds on to them for as long as the application lives.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "tovra_keychain_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

class KeychainStore : public ::testing::Test {
  protected:
    // Every test makes sure the application exists before it touches the store.
    void SetUp() override { app(); }
    // The tests share the service name tovra-test, and each one removes the keys it wrote.
    platform::KeychainCredentialStore store{QStringLiteral("tovra-test")};
};

TEST_F(KeychainStore, KeepsReplacesAndRemovesSecretsAcrossStoreObjects) {
    struct Step {
        const char* what;
        std::function<bool()> act;
        std::optional<QString> expectA;
        std::optional<QString> expectB;
    };
    const QString a = QStringLiteral("owner/a"), b = QStringLiteral("owner/b");
    // The steps run in order, each expecting what the ones before it left; after each act a fresh
    // store checks both keys.
    const QList<Step> steps{
        {"nothing stored yet", [] { return true; }, std::nullopt, std::nullopt},
        {"a written", [&] { return store.write(a, QStringLiteral("سر-1 secret")); }, QStringLiteral("سر-1 secret"), std::nullopt},
        {"b written beside it", [&] { return store.write(b, QStringLiteral("other")); }, QStringLiteral("سر-1 secret"),
         QStringLiteral("other")},
        {"a replaced", [&] { return store.write(a, QStringLiteral("new")); }, QStringLiteral("new"), QStringLiteral("other")},
        {"a removed", [&] { return store.remove(a); }, std::nullopt, QStringLiteral("other")},
        {"a removed again", [&] { return store.remove(a); }, std::nullopt, QStringLiteral("other")},
        {"b removed", [&] { return store.remove(b); }, std::nullopt, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Removing a key that is already gone must still answer true, as the step that removes a
        // again requires.
        EXPECT_TRUE(step.act());
        // A store made afresh reads what the service holds, not what an object remembers.
        platform::KeychainCredentialStore fresh(QStringLiteral("tovra-test"));
        EXPECT_EQ(fresh.read(a), step.expectA);
        EXPECT_EQ(fresh.read(b), step.expectB);
    }
}

TEST_F(KeychainStore, ServicesDoNotShareSecrets) {
    platform::KeychainCredentialStore other(QStringLiteral("tovra-other"));
    ASSERT_TRUE(store.write(QStringLiteral("k"), QStringLiteral("mine")));
    // Same key name under another service name: the other store finds nothing.
    EXPECT_EQ(other.read(QStringLiteral("k")), std::nullopt);
    EXPECT_TRUE(store.remove(QStringLiteral("k")));
}

// The child: no session bus at all, a home of its own. Exits 0 when the write was refused.
TEST_F(KeychainStore, ChildWithoutSecretService) {
    if (!qEnvironmentVariableIsSet("TOVRA_KEYCHAIN_CHILD")) GTEST_SKIP() << "run by WithoutSecretServiceNothingIsWritten";
    // With no bus reachable, the write must answer false rather than keep the secret anywhere
    // else.
    EXPECT_FALSE(store.write(QStringLiteral("k"), QStringLiteral("plain-secret-7")));
    EXPECT_EQ(store.read(QStringLiteral("k")), std::nullopt);
}

TEST_F(KeychainStore, WithoutSecretServiceNothingIsWritten) {
    // In the child this test is skipped, so the child never starts a child of its own.
    if (qEnvironmentVariableIsSet("TOVRA_KEYCHAIN_CHILD")) GTEST_SKIP();
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOVRA_KEYCHAIN_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    // The bus address names a socket that does not exist in the fresh home, so no Secret Service
    // can be reached.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child is this same test binary filtered to the one child test; its exit code tells
    // whether that test passed.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=KeychainStore.ChildWithoutSecretService")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0);
    // No file anywhere in its home holds the secret.
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Every file, hidden ones included, is read whole and searched for the secret's text.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("plain-secret-7")) << it.filePath().toStdString();
    }
}

}  // namespace
