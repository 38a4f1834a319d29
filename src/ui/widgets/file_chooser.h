#pragma once
// The platform's save and open file dialogs behind a small interface, so that a test can
// answer them with paths of its own. The program uses the system's dialogs; nothing here reads
// or writes a file.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace ui {

class FileChooser {
  public:
    virtual ~FileChooser() = default;

    // The path the person chose to save to, the suggested name offered in the Documents
    // folder; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> savePath(QWidget* context, QString title,
                                                         QString suggestedName) = 0;
    // The file the person chose among those ending in one of the extensions ("csv"); none
    // when cancelled.
    virtual QCoro::Task<std::optional<QString>> openPath(QWidget* context, QString title,
                                                         QStringList extensions) = 0;

    // The chooser in force: the system's dialogs unless a test set another.
    static FileChooser& current();
    // A test's chooser while it lives (nullptr: the system's again). The chooser outlives its use.
    static void setCurrent(FileChooser* chooser);
};

}  // namespace ui
