// The Linux host started as a process from a folder of its own, on the stand-in engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Each test gets a fresh root holding install/tovra, a copy of the built host, and an empty
// install/data; the engine is added only by installEngine, so a test can run the host without it.
class LinuxHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        installDir = root.path() + QStringLiteral("/install");
        ASSERT_TRUE(QDir().mkpath(installDir + QStringLiteral("/data")));
        host = installDir + QStringLiteral("/tovra");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOVRA_HOST_EXE), host));
        // Makes sure the owner may run the copy before start is called on it.
        ASSERT_TRUE(QFile::setPermissions(host, QFile::permissions(host) | QFile::ExeUser));
        tracePath = root.path() + QStringLiteral("/trace.txt");
    }

    void installEngine() {
        // The stub engine goes where the host looks for its library: data/app.so beside the
        // executable.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOVRA_STUB_ENGINE), installDir + QStringLiteral("/data/app.so")));
    }

    // Runs the host with the arguments from the folder; answers its exit code.
    int run(const QStringList& args, const QString& cwd, bool refuse = false) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The trace file collects the stub's log lines; the refuse switch is what the tests use to
        // make the view be refused.
        env.insert(QStringLiteral("TOVRA_STUB_TRACE"), tracePath);
        env.insert(QStringLiteral("TOVRA_STUB_REFUSE"), refuse ? QStringLiteral("1") : QStringLiteral("0"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd);
        p.start(host, args);
        // A host that hangs fails this expectation after 30 s instead of stalling the suite.
        EXPECT_TRUE(p.waitForFinished(30000));
        errors = QString::fromUtf8(p.readAllStandardError());
        // A crash gives -1, so it is never taken for an exit code of 0 or 1.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QStringList trace() const {
        QFile f(tracePath);
        // A missing trace file gives an empty list, which is how a run that loaded nothing is
        // checked.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir root;
    QString installDir, host, tracePath, errors;
};

TEST_F(LinuxHostTest, StartsTheEngineWithItsArgumentsAndShowsAtTheFirstFrame) {
    installEngine();
    // Arguments with a space and a quote each reach the engine whole; the trace shows each in
    // brackets.
    ASSERT_EQ(run({QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("d\"e")}, installDir), 0) << errors.toStdString();
    const QString app = installDir + QStringLiteral("/data/app.so");
    EXPECT_EQ(trace(), (QStringList{
                           QStringLiteral("api 1"),
                           QStringLiteral("create 1280x720 app=") + app + QStringLiteral(" [a] [b c] [d\"e]"),
                           QStringLiteral("registrar printing"),
                           QStringLiteral("register-printing printing"),
                           QStringLiteral("registrar url_launcher"),
                           QStringLiteral("register-url_launcher url_launcher"),
                           QStringLiteral("next-frame-callback"),
                           QStringLiteral("force-redraw"),
                           QStringLiteral("run-loop"),
                           QStringLiteral("first-frame"),
                           QStringLiteral("show-window"),
                           QStringLiteral("destroy"),
                       }));
}

TEST_F(LinuxHostTest, StartedFromAnotherFolderItLoadsOnlyTheLibraryBesideItself) {
    installEngine();
    // A folder holding a "data/app.so" of its own: it must not be loaded, nor even tried.
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/data")));
    QFile planted(elsewhere + QStringLiteral("/data/app.so"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("not a library");
    planted.close();
    // The host runs with the planted folder as its working directory; the second trace line must
    // still name the install folder's library.
    ASSERT_EQ(run({}, elsewhere), 0) << errors.toStdString();
    ASSERT_GE(trace().size(), 2);
    EXPECT_EQ(trace().at(1), QStringLiteral("create 1280x720 app=") + installDir + QStringLiteral("/data/app.so"));
    EXPECT_TRUE(trace().contains(QStringLiteral("show-window")));
}

TEST_F(LinuxHostTest, EndsWithOneWithoutTheLibraryOrWithARefusedView) {
    // Without the library: 1, and nothing loaded.
    EXPECT_EQ(run({}, root.path()), 1);
    EXPECT_TRUE(trace().isEmpty());
    EXPECT_TRUE(errors.contains(QStringLiteral("app.so"))) << errors.toStdString();

    installEngine();
    // With the stub refusing the view, the host ends with 1 before showing a window or running the
    // loop.
    EXPECT_EQ(run({}, installDir, true), 1);
    const QStringList t = trace();
    EXPECT_TRUE(t.contains(QStringLiteral("refused")));
    EXPECT_FALSE(t.contains(QStringLiteral("show-window")));
    EXPECT_FALSE(t.contains(QStringLiteral("run-loop")));
}

}  // namespace
