/*
 * Keeps one BackgroundTask running. start writes its cfg to background_task.json in the folder,
 * hands the task that cfg as read back from the file, and a timer calls its repeat event each
 * period. stop ends the task, deletes the file and clears the ongoing text. The destructor only
 * calls onDestroy and leaves the file in place, so a later host still finds the cfg.
 */
#include "platform/background_task_host.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

BackgroundTaskHost::BackgroundTaskHost(QString folder, Notifier* notifier, QObject* parent)
    : QObject(parent),
      _folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : std::move(folder)),
      _notifier(notifier) {
    connect(&_timer, &QTimer::timeout, this, &BackgroundTaskHost::repeat);
}

BackgroundTaskHost::~BackgroundTaskHost() {
    if (_task) _task->onDestroy();
}

QString BackgroundTaskHost::filePath() const {
    return QDir(_folder).filePath(QStringLiteral("background_task.json"));
}

std::optional<QJsonObject> BackgroundTaskHost::savedCfg() const {
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    // A missing file, invalid JSON, or a "cfg" that is not an object all give no cfg.
    if (!doc.isObject() || !doc.object().value(QStringLiteral("cfg")).isObject()) return std::nullopt;
    return doc.object().value(QStringLiteral("cfg")).toObject();
}

bool BackgroundTaskHost::start(const QJsonObject& cfg, int periodMs, std::unique_ptr<BackgroundTask> task) {
    stop();
    if (!QDir().mkpath(_folder)) return false;
    // QSaveFile replaces the file only on commit, so a failed write leaves no half-written file
    // behind.
    QSaveFile f(filePath());
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("cfg"), cfg}}).toJson(QJsonDocument::Compact));
    if (!f.commit()) return false;
    // The task is taken only after its cfg is kept. On any earlier false return it is dropped
    // along with its unique_ptr, and nothing runs.
    _task = std::move(task);
    connect(_task.get(), &BackgroundTask::ongoing, this, [this](const QString& text) {
        _ongoing = text;
        if (_notifier) _notifier->setOngoing(text);
    });
    _timer.start(periodMs);
    // The task reads its start data back as kept, as it would after a restart.
    _task->onStart(savedCfg());
    return true;
}

void BackgroundTaskHost::stop() {
    _timer.stop();
    if (_task) {
        std::unique_ptr<BackgroundTask> task = std::move(_task);
        task->onDestroy();
        task.release()->deleteLater();  // it may be inside one of its own calls
    }
    QFile::remove(filePath());
    _ongoing.clear();
    if (_notifier) _notifier->setOngoing(QString());
}

void BackgroundTaskHost::repeat() {
    if (_task) _task->onRepeatEvent();
}

}  // namespace platform
