#include "platform/secret_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class KeyFileSecretBoxTest : public ::testing::Test {
  protected:
    QString keyPath() const { return _tmp.path() + QStringLiteral("/support/Tovra/secret.key"); }
    QTemporaryDir _tmp;
};

TEST_F(KeyFileSecretBoxTest, RoundTripsAndHidesThePlainText) {
    auto box = platform::makeKeyFileSecretBox(keyPath());
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("s3cret-Pass!"),
        QStringLiteral("كلمة سر ١٢٣").toUtf8(),
        QByteArray(4096, 'x'),
    };
    for (const QByteArray& plain : cases) {
        SCOPED_TRACE(plain.left(20).toStdString());
        auto sealed = box->seal(plain);
        ASSERT_TRUE(sealed.has_value());
        if (!plain.isEmpty()) {
            EXPECT_FALSE(sealed->contains(plain));
        }
        auto opened = box->open(*sealed);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, plain);
    }
}

TEST_F(KeyFileSecretBoxTest, SealingTwiceGivesDifferentBytes) {
    auto box = platform::makeKeyFileSecretBox(keyPath());
    EXPECT_NE(*box->seal("same"), *box->seal("same"));
}

TEST_F(KeyFileSecretBoxTest, KeyFileAndFolderAreTheOwnersOnly) {
    auto box = platform::makeKeyFileSecretBox(keyPath());
    ASSERT_TRUE(box->seal("x").has_value());
    struct stat fileStat {
    }, dirStat{};
    ASSERT_EQ(::stat(QFile::encodeName(keyPath()).constData(), &fileStat), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(keyPath()).absolutePath()).constData(), &dirStat), 0);
    EXPECT_EQ(fileStat.st_mode & 0777, 0600u);
    EXPECT_EQ(dirStat.st_mode & 0777, 0700u);
    EXPECT_EQ(fileStat.st_size, 32);
}

TEST_F(KeyFileSecretBoxTest, KeyOutlivesTheBox) {
    QByteArray sealed = *platform::makeKeyFileSecretBox(keyPath())->seal("kept");
    auto later = platform::makeKeyFileSecretBox(keyPath());
    EXPECT_EQ(later->open(sealed).value_or("failed"), QByteArray("kept"));
}

TEST_F(KeyFileSecretBoxTest, RefusesWhatItDidNotSeal) {
    auto box = platform::makeKeyFileSecretBox(keyPath());
    auto other = platform::makeKeyFileSecretBox(_tmp.path() + QStringLiteral("/other.key"));
    QByteArray sealed = *box->seal("pass");

    QByteArray flipped = sealed;
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 1);
    struct Case {
        const char* name;
        QByteArray bytes;
        const platform::SecretBox* box;
    } cases[] = {
        {"changed byte", flipped, box.get()},
        {"cut short", sealed.left(sealed.size() - 1), box.get()},
        {"too short for a nonce", QByteArray("abc"), box.get()},
        {"plain text", QByteArray("pass"), box.get()},
        {"other user's key", sealed, other.get()},
    };
    ASSERT_TRUE(other->seal("make its key").has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.box->open(c.bytes).has_value());
    }
}

TEST_F(KeyFileSecretBoxTest, OpeningWithoutAKeyMakesNone) {
    auto box = platform::makeKeyFileSecretBox(keyPath());
    EXPECT_FALSE(box->open(QByteArray(64, 'a')).has_value());
    EXPECT_FALSE(QFileInfo::exists(keyPath()));
}

TEST_F(KeyFileSecretBoxTest, DamagedKeyIsNeverReplaced) {
    const QString path = _tmp.path() + QStringLiteral("/secret.key");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("short");
    f.close();
    auto box = platform::makeKeyFileSecretBox(path);
    EXPECT_FALSE(box->seal("x").has_value());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("short"));
}

}  // namespace
