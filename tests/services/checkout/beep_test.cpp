/*
 * Tests the beep sounds in two parts: the WAV bytes Beep::_wav builds from a list of tones
 * (header, sample counts, silence, fades, pitch and loudness), and how ok() and error() write each
 * sound to a file and hand it to the sound player. The fixture points Beep at a temporary folder
 * and records plays instead of playing them. TearDown sends Beep back to its default folder, and
 * the last test checks that default. Sample offsets throughout assume a 44-byte header followed by
 * 16-bit little-endian mono samples.
 */
#include "services/checkout/beep.h"

#include "platform/recording_sound.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdlib>

namespace {

using services::Beep;

// Each tone is a frequency in Hz and a length in ms, and a frequency of 0 is a pause; at 22050
// samples a second, 70 ms gives 1543 samples (1543.5 cut down).
constexpr Beep::Tone kOk[] = {{2700, 70}};
// 110, 40 and 160 ms give 2425, 882 and 3528 samples, 6835 in all, so the file is 44 + 2 x 6835 =
// 13714 bytes.
constexpr Beep::Tone kError[] = {{520, 110}, {0, 40}, {380, 160}};

// The four little-endian bytes of v, as the RIFF and data size fields hold them.
QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// Sample i starts after the 44-byte header, two bytes a sample.
qint16 sampleAt(const QByteArray& wav, qsizetype i) {
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
}

TEST(BeepWav, HeaderAndSampleCounts) {
    const struct {
        const char* name;
        std::span<const Beep::Tone> tones;
        qsizetype samples;
        qsizetype bytes;
    } cases[] = {
        {"ok", kOk, 1543, 3130},
        {"err", kError, 2425 + 882 + 3528, 13714},
        {"no tones", {}, 0, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray wav = Beep::_wav(c.tones);
        ASSERT_EQ(wav.size(), c.bytes);
        // The data size is in bytes, and the RIFF size adds the 36 header bytes that follow its
        // own field: for ok, 3086 and 3122.
        const quint32 data = quint32(2 * c.samples);
        QByteArray header = "RIFF" + le32(36 + data) + "WAVEfmt ";
        // 16-byte format block: PCM, mono, 22050 samples and 44100 bytes a second, 2-byte
        // frames of 16 bits.
        header += QByteArray::fromHex(
            "10000000"
            "0100"
            "0100"
            "22560000"
            "44ac0000"
            "0200"
            "1000");
        header += "data" + le32(data);
        EXPECT_EQ(wav.left(44).toHex(), header.toHex());
    }
}

TEST(BeepWav, TonesStartAtZeroFadeOutAndPauseIsSilent) {
    const QByteArray wav = Beep::_wav(kError);
    const qsizetype starts[] = {0, 2425, 2425 + 882};
    const qsizetype lengths[] = {2425, 882, 3528};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(sampleAt(wav, starts[t]), 0);
        // The last sample is at 1/300 of the envelope: at most 0.55 x 32767 / 300.
        EXPECT_LE(std::abs(sampleAt(wav, starts[t] + lengths[t] - 1)), 61);
    }
    // The pause's 882 samples lie between the first and third tones, and every one of them must be
    // exactly zero.
    for (qsizetype i = 2425; i < 2425 + 882; ++i) ASSERT_EQ(sampleAt(wav, i), 0) << i;
}

TEST(BeepWav, OkToneHasItsPitchAndLoudness) {
    const QByteArray wav = Beep::_wav(kOk);
    int peak = 0;
    int crossings = 0;
    for (qsizetype i = 0; i < 1543; ++i) {
        peak = std::max(peak, std::abs(int(sampleAt(wav, i))));
        // A sign change between neighbouring samples counts once; a sample of exactly zero counts
        // as non-negative.
        if (i > 0 && (sampleAt(wav, i - 1) < 0) != (sampleAt(wav, i) < 0)) ++crossings;
    }
    // 0.55 of full scale (18022), give or take where the samples fall on the wave's crests.
    EXPECT_LE(peak, 18022);
    EXPECT_GE(peak, 17900);
    // 2700 Hz for 70 ms: 189 cycles, two sign changes each.
    EXPECT_NEAR(crossings, 378, 4);
}

class BeepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Beep::_useFolder(_dir.path());
    }
    void TearDown() override { Beep::_useFolder(QString()); }
    QString file(const char* name) const { return _dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir _dir;
    platform::RecordingSound _sound;
    // Declared after _sound, so it is built after the recorder it takes and destroyed before it.
    platform::ScopedSound _scoped{_sound};
};

TEST_F(BeepTest, WritesEachSoundOnceAndPlaysItEveryTime) {
    Beep::ok();
    Beep::error();
    ASSERT_EQ(_sound.plays().size(), 2);
    EXPECT_EQ(_sound.plays()[0].path, file("tovra_beep_ok.wav"));
    EXPECT_EQ(_sound.plays()[0].bytes, Beep::_wav(kOk));
    EXPECT_EQ(_sound.plays()[1].path, file("tovra_beep_err.wav"));
    EXPECT_EQ(_sound.plays()[1].bytes, Beep::_wav(kError));

    // A file is not written again in the same run: the remembered path plays as it stands.
    QFile f(file("tovra_beep_ok.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("changed");
    f.close();
    Beep::ok();
    ASSERT_EQ(_sound.plays().size(), 3);
    EXPECT_EQ(_sound.plays()[2].bytes, "changed");
    // Three plays, yet only the two sounds' paths are remembered.
    EXPECT_EQ(Beep::_files().size(), 2);
}

TEST_F(BeepTest, FailuresAreSilentAndTheNextBeepTriesAgain) {
    // A folder that cannot hold files: nothing is played, nothing remembered.
    QFile blocker(file("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file given as the folder, so writing a sound under it fails.
    Beep::_useFolder(blocker.fileName());
    EXPECT_NO_THROW(Beep::ok());
    EXPECT_EQ(_sound.calls(), 0);
    EXPECT_TRUE(Beep::_files().isEmpty());

    Beep::_useFolder(_dir.path());
    // The player fails this one call: it is counted, yet no play is recorded.
    _sound.failNext();
    EXPECT_NO_THROW(Beep::error());
    EXPECT_EQ(_sound.calls(), 1);
    EXPECT_TRUE(_sound.plays().isEmpty());

    // With no device the beep still returns quietly; the next one, with a device, plays the error
    // sound's full bytes.
    _sound.setNoDevice(true);
    EXPECT_NO_THROW(Beep::error());
    _sound.setNoDevice(false);
    Beep::error();
    ASSERT_EQ(_sound.plays().size(), 1);
    EXPECT_EQ(_sound.plays()[0].bytes, Beep::_wav(kError));
}

#ifndef _WIN32
TEST_F(BeepTest, WritesIntoAPrivateFolderNotTheSharedTemporaryOne) {
    // Another account plants a link under the fixed name in the shared temporary folder.
    QTemporaryDir sharedTmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // TMPDIR is pointed at the planted folder, so a default folder taken straight from the
    // temporary folder would land on the link.
    qputenv("TMPDIR", sharedTmp.path().toLocal8Bit());
    const QString victim = _dir.filePath("victim");
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("precious");
    }
    ASSERT_TRUE(QFile::link(victim, sharedTmp.filePath("tovra_beep_ok.wav")));

    Beep::_useFolder(QString());
    Beep::ok();
    // TMPDIR is restored before any ASSERT can return early and leave it changed for later tests.
    if (oldTmp.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", oldTmp);
    }

    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "precious");
    ASSERT_EQ(_sound.plays().size(), 1);
    const QFileInfo played(_sound.plays()[0].path);
    EXPECT_EQ(played.fileName(), "tovra_beep_ok.wav");
    EXPECT_EQ(_sound.plays()[0].bytes, Beep::_wav(kOk));
    // Its folder is a fresh one of this run, open to this user only.
    const QFileInfo folder(played.absolutePath());
    EXPECT_EQ(folder.absoluteFilePath(), QFileInfo(Beep::folder()).absoluteFilePath());
    EXPECT_NE(folder.absoluteFilePath(), QFileInfo(sharedTmp.path()).absoluteFilePath());
    EXPECT_FALSE(folder.isSymLink());
    // Every group and other bit must be clear on the folder.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(folder.permissions() & others, QFile::Permissions());
}
#endif

}  // namespace
