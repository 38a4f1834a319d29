/*
 * Seals and opens byte arrays with libsodium's secretbox under one symmetric key kept in a file of
 * the user's own. seal puts a random nonce ahead of the MAC and ciphertext, and open takes them
 * apart in the same order. Both fetch the key through key(), which reads the file once under a
 * mutex; seal may first create it with make(), open never does. load() refuses a key file that is
 * a link, not a plain file, owned by another user or open to other accounts, and warns with what
 * to change. forCurrentUser() keeps one box whose file sits in the application support folder.
 */
#include "platform/folders.h"
#include "platform/secret_box.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool sodiumReady() {
    // Initialised once even with several threads calling; sodium_init answers 1 when libsodium is
    // already set up, which also counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool readExactly(int fd, unsigned char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    // The key file holds the key and nothing else.
    unsigned char extra;
    // One more read must hit end of file: a file longer than the key, or a failing read here,
    // counts as damaged.
    return ::read(fd, &extra, 1) == 0;
}

bool writeAll(int fd, const unsigned char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

class KeyFileSecretBox final : public SecretBox {
  public:
    explicit KeyFileSecretBox(QString keyFile) : _path(std::move(keyFile)) {}
    ~KeyFileSecretBox() override { sodium_memzero(_key.data(), _key.size()); }

    std::optional<QByteArray> seal(const QByteArray& plain) const override {
        if (!sodiumReady() || !key(true)) return std::nullopt;
        // The output is nonce, then MAC, then ciphertext: with libsodium's 24-byte nonce and
        // 16-byte MAC, 10 plain bytes seal to 50.
        QByteArray out(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                       Qt::Uninitialized);
        auto* nonce = reinterpret_cast<unsigned char*>(out.data());
        // A fresh random nonce for every seal, stored in front so open can read it back; sealing
        // the same text twice gives different bytes.
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.constData()),
                              static_cast<unsigned long long>(plain.size()), nonce, _key.data());
        return out;
    }

    std::optional<QByteArray> open(const QByteArray& sealed) const override {
        constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        // Anything shorter than nonce plus MAC cannot be sealed output and is rejected before the
        // key is touched; open never creates the key, so a missing file makes it fail.
        if (sealed.size() < overhead || !sodiumReady() || !key(false)) return std::nullopt;
        const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
        QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
        // Fails when the MAC does not verify, as with another key or altered bytes; no plain text
        // is returned then.
        if (crypto_secretbox_open_easy(
                reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
                _key.data()) != 0)
            return std::nullopt;
        return plain;
    }

  private:
    // Loads the key once; with create, makes it when the file does not exist yet.
    bool key(bool create) const {
        // The mutex keeps two threads from reading or making the key at once. A failed attempt is
        // not remembered, so the next call tries the file again.
        std::lock_guard lock(_mutex);
        if (_loaded) return true;
        Loaded loaded = load();
        // Loads again after making rather than trusting the fresh bytes: when another program
        // linked its key into place first, that key is the one read.
        if (loaded == Loaded::Missing && create && make()) loaded = load();
        if (loaded != Loaded::Yes) return false;
        _loaded = true;
        return true;
    }

    // Missing stands only for a file that does not exist; every other failure is Refused, so seal
    // never writes over such a file.
    enum class Loaded { Yes, Missing, Refused };

    // A key that another account could read, or that another user could have put there, is
    // refused: what it protects would be open to them. The message says what to fix.
    Loaded load() const {
        const QByteArray path = QFile::encodeName(_path);
        // Not following a link, and not waiting on a pipe put in the key's place.
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT) return Loaded::Missing;
            if (errno == ELOOP)
                qWarning().noquote() << "secret key" << _path
                                     << "is a symbolic link; the key must be a file of its own: remove the link "
                                        "and put the key file itself there";
            else
                qWarning().noquote() << "secret key" << _path << "unreadable:" << std::strerror(errno);
            return Loaded::Refused;
        }
        // The checks run on the opened descriptor, so they judge the very file that is read, not
        // whatever the path names later.
        struct stat st {};
        QString problem;
        // Any group or other permission bit refuses the key: mode 0644 leaves 044 after the mask
        // and is reported as 0644.
        if (::fstat(fd, &st) != 0)
            problem = QStringLiteral("unreadable: ") + QString::fromLocal8Bit(std::strerror(errno));
        else if (!S_ISREG(st.st_mode))
            problem = QStringLiteral("is not a plain file; put the key file itself there");
        else if (st.st_uid != ::geteuid())
            problem = QStringLiteral("belongs to another user (uid %1); it must belong to the user running the "
                                     "program (uid %2): remove it or give it to that user")
                          .arg(st.st_uid)
                          .arg(::geteuid());
        else if ((st.st_mode & 077) != 0)
            problem = QStringLiteral("can be read or changed by other accounts (mode %1); let only its owner "
                                     "use it: chmod 600 %2")
                          .arg(st.st_mode & 0777, 4, 8, QChar(u'0'))
                          .arg(_path);
        if (!problem.isEmpty()) {
            ::close(fd);
            qWarning().noquote() << "secret key" << _path << problem;
            return Loaded::Refused;
        }
        bool ok = readExactly(fd, _key.data(), _key.size());
        ::close(fd);
        if (!ok) qWarning().noquote() << "secret key" << _path << "is damaged";
        return ok ? Loaded::Yes : Loaded::Refused;
    }

    // Writes a fresh key under a temporary name and links it into place, so a reader never sees
    // half a key and two programs starting together end up with the same one.
    bool make() const {
        const QFileInfo info(_path);
        const QString dir = info.absolutePath();
        if (!QFileInfo::exists(dir)) {
            // A folder made here is limited to its owner; an existing folder keeps its mode.
            if (!QDir().mkpath(dir)) return false;
            ::chmod(QFile::encodeName(dir).constData(), S_IRWXU);
        }
        // The process id in the temporary name keeps two programs making the key at once from
        // writing the same file.
        const QByteArray tmp = QFile::encodeName(_path + QStringLiteral(".%1.tmp").arg(::getpid()));
        int fd =
            ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            qWarning().noquote() << "secret key" << _path << "cannot be made:" << std::strerror(errno);
            return false;
        }
        Key fresh;
        randombytes_buf(fresh.data(), fresh.size());
        // fchmod covers a leftover temporary file, whose old mode O_TRUNC keeps; fsync puts the
        // key on disk before its name appears.
        bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, fresh.data(), fresh.size()) &&
                  ::fsync(fd) == 0;
        sodium_memzero(fresh.data(), fresh.size());
        // A failing close also fails the whole step.
        ok = ::close(fd) == 0 && ok;
        const QByteArray target = QFile::encodeName(_path);
        // EEXIST means a key is already in place: ok stays true, and key() then loads that key
        // instead of this one.
        if (ok && ::link(tmp.constData(), target.constData()) != 0 && errno != EEXIST) {
            // A file system without hard links: a plain rename, never over a key already there.
            struct stat st {};
            // An entry already at the target counts as success and is left alone; only its absence
            // lets the rename go ahead.
            ok = ::lstat(target.constData(), &st) == 0 ||
                 (errno == ENOENT && ::rename(tmp.constData(), target.constData()) == 0);
        }
        ::unlink(tmp.constData());
        if (ok) {
            // Syncing the folder makes the new name itself survive a crash.
            int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dfd >= 0) {
                ::fsync(dfd);
                ::close(dfd);
            }
        } else {
            qWarning().noquote() << "secret key" << _path << "cannot be written";
        }
        return ok;
    }

    QString _path;
    mutable std::mutex _mutex;
    // Mutable so the const seal and open can load the key on first use; the mutex guards them.
    mutable bool _loaded = false;
    mutable Key _key{};
};

}  // namespace

std::unique_ptr<SecretBox> makeKeyFileSecretBox(const QString& keyFile) {
    return std::make_unique<KeyFileSecretBox>(keyFile);
}

const SecretBox& SecretBox::forCurrentUser() {
    // One box for the whole process, made on the first call; the key file itself is read only when
    // a seal or open needs it.
    static const std::unique_ptr<SecretBox> box =
        makeKeyFileSecretBox(Folders::system().appSupportDir() + QStringLiteral("/secret.key"));
    return *box;
}

}  // namespace platform
