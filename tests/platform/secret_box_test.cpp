/*
 * Tests the key-file secret box, which seals and opens byte strings with a key it writes to a file
 * on its first seal. Each test gets a fresh temporary folder and builds boxes with
 * makeKeyFileSecretBox on paths inside it. Two boxes on the same path share a key; boxes on
 * different paths do not. The tests cover round trips, the file and folder modes, refusal of
 * altered or foreign data, and refusal of keys with loose modes, another owner or a link in their
 * place, which the box reports through Qt warnings.
 */
#include "platform/secret_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class KeyFileSecretBoxTest : public ::testing::Test {
  protected:
    // Neither folder above the key exists yet, so the box must create them as well as the file.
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
        // Every array contains the empty array, so the hiding check is skipped for the empty case.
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
    // Both seals must succeed because they are dereferenced; equal inputs must still give unequal
    // sealed bytes.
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
    // The key file holds exactly 32 bytes.
    EXPECT_EQ(fileStat.st_size, 32);
}

TEST_F(KeyFileSecretBoxTest, KeyOutlivesTheBox) {
    QByteArray sealed = *platform::makeKeyFileSecretBox(keyPath())->seal("kept");
    auto later = platform::makeKeyFileSecretBox(keyPath());
    // When open refuses, value_or gives "failed", so the refusal shows in the failure message.
    EXPECT_EQ(later->open(sealed).value_or("failed"), QByteArray("kept"));
}

TEST_F(KeyFileSecretBoxTest, RefusesWhatItDidNotSeal) {
    auto box = platform::makeKeyFileSecretBox(keyPath());
    auto other = platform::makeKeyFileSecretBox(_tmp.path() + QStringLiteral("/other.key"));
    QByteArray sealed = *box->seal("pass");

    QByteArray flipped = sealed;
    // Flipping the lowest bit of the last byte changes the sealed data by a single bit.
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
    // The other box seals first so that its key exists; otherwise the last case would fail only
    // because it has no key at all.
    ASSERT_TRUE(other->seal("make its key").has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.box->open(c.bytes).has_value());
    }
}

TEST_F(KeyFileSecretBoxTest, OpeningWithoutAKeyMakesNone) {
    auto box = platform::makeKeyFileSecretBox(keyPath());
    EXPECT_FALSE(box->open(QByteArray(64, 'a')).has_value());
    // Opening fails on a path with no key and leaves no file there, so only sealing creates a key.
    EXPECT_FALSE(QFileInfo::exists(keyPath()));
}

TEST_F(KeyFileSecretBoxTest, DamagedKeyIsNeverReplaced) {
    const QString path = _tmp.path() + QStringLiteral("/secret.key");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five bytes is not the 32 a key holds; seal must refuse, and the file must keep its contents.
    f.write("short");
    f.close();
    auto box = platform::makeKeyFileSecretBox(path);
    EXPECT_FALSE(box->seal("x").has_value());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("short"));
}

// Messages the box wrote while a test ran.
QStringList g_warnings;
// A plain function is needed because qInstallMessageHandler takes a function pointer without
// captures; the global list carries the text out of it.
void keepWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_warnings.append(text);
}

// A key another account could read, or another user could have put there, is never used; the
// message says what to fix. A link in the key's place says so plainly.
TEST_F(KeyFileSecretBoxTest, AKeyOthersCouldReadOrReplaceIsRefusedWithWhatToFix) {
    struct Case {
        const char* name;
        std::function<bool(const QString& key)> spoil;  // false: not possible here (skip)
        const char* says;
    };
    const Case cases[] = {
        {"readable by the group and others",
         [](const QString& key) { return ::chmod(QFile::encodeName(key).constData(), 0644) == 0; }, "chmod 600"},
        {"writable by the group", [](const QString& key) { return ::chmod(QFile::encodeName(key).constData(), 0620) == 0; },
         "chmod 600"},
        {"owned by another user",
         [](const QString& key) {
             // Only the superuser can give a file away (CI runs the tests as root).
             return ::geteuid() == 0 && ::chown(QFile::encodeName(key).constData(), 65534, 65534) == 0;
         },
         "belongs to another user"},
        {"a symbolic link to a good key",
         [](const QString& key) {
             // The key is moved aside and a link is put in its place, so the link points at a key
             // that is otherwise good.
             const QByteArray target = QFile::encodeName(key + QStringLiteral(".real"));
             return ::rename(QFile::encodeName(key).constData(), target.constData()) == 0 &&
                    ::symlink(target.constData(), QFile::encodeName(key).constData()) == 0;
         },
         "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, named after the case, so no case sees a key from another.
        const QString key = _tmp.path() + QStringLiteral("/") + QString::fromLatin1(c.name) + QStringLiteral("/secret.key");
        // The key is made and used under good conditions first, so only the spoiling that follows
        // can explain a refusal.
        const QByteArray sealed = *platform::makeKeyFileSecretBox(key)->seal("kept");
        if (!c.spoil(key)) {
            std::printf("skipped: %s cannot be made here\n", c.name);
            continue;
        }
        g_warnings.clear();
        // The handler is installed only around the new box's calls and restored right after, so
        // only warnings from those calls are collected.
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        auto box = platform::makeKeyFileSecretBox(key);
        const bool opened = box->open(sealed).has_value();
        const bool resealed = box->seal("x").has_value();
        qInstallMessageHandler(previous);
        EXPECT_FALSE(opened);
        EXPECT_FALSE(resealed);
        EXPECT_TRUE(g_warnings.join(u'\n').contains(QLatin1String(c.says))) << g_warnings.join(u'\n').toStdString();
        // The link must be reported in the box's own words, not as the system's error for a link
        // that was not followed.
        EXPECT_FALSE(g_warnings.join(u'\n').contains(QLatin1String("Too many levels")));
    }
}

}  // namespace
