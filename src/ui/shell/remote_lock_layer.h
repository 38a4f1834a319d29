#pragma once
// The remote lock and the manager's messages, as the shop face shows them.
//
// While the sync reports this computer locked and the shop face shows, every window (the root
// window and every dialog, also those opened while locked) carries an opaque cover, and no
// key or pointer input reaches anything under it: the focus moves to the cover and comes
// back where it was when the lock is lifted, with the screens below untouched.
// Each manager message is shown once, as a dialog with the alert sound, whichever face shows;
// a message with the arrival time of the last one handled is not shown again.
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace services {
class SyncService;
}

namespace ui {

class AppFace;

// The opaque cover of one window.
class LockCover final : public QWidget {
    Q_OBJECT

  public:
    LockCover(const QString& message, QWidget* window);
    void setMessage(const QString& message);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void retranslate();
    QString _message;
    QLabel* _title;
    QLabel* _text;
};

class RemoteLockLayer final : public QObject {
    Q_OBJECT

  public:
    // root is the window whose dialogs the messages open over.
    RemoteLockLayer(services::SyncService& sync, AppFace& face, QWidget* root);
    ~RemoteLockLayer() override;

    bool covering() const { return _covering; }
    qint64 shownMessageAt() const { return _shownMessageAt; }

  private:
    void onSync();
    void update();
    void cover(QWidget* window);

    services::SyncService& _sync;
    AppFace& _face;
    QPointer<QWidget> _root;
    bool _covering = false;
    qint64 _shownMessageAt = 0;
    QHash<QWidget*, QPointer<LockCover>> _covers;
    QHash<QWidget*, QPointer<QWidget>> _focusBefore;
};

}  // namespace ui
