/*
 * Provides the system-dialog version of FileChooser and the switch that lets a test put another
 * chooser in its place. savePath and openPath each build a modal QFileDialog through make, set it
 * up for saving or opening, then hand it to chosen, which opens it, awaits it without a nested
 * event loop and turns the outcome into a path or none. current answers the chooser given to
 * setCurrent while one is set, otherwise a single SystemFileChooser made on first use.
 */
#include "ui/widgets/file_chooser.h"

#include "ui_kit/dialog_wait.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace ui {
namespace {

// The system's dialogs, waited for without a nested event loop.
class SystemFileChooser final : public FileChooser {
  public:
    QCoro::Task<std::optional<QString>> savePath(QWidget* context, QString title,
                                                 QString suggestedName) override {
        auto* dialog = make(context, title);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(QDir(documents()).filePath(suggestedName));
        // section(u'.', -1) is the text after the last dot, so "report.csv" gives the default
        // suffix "csv"; a name with no dot comes back whole and sets no suffix.
        const QString suffix = suggestedName.section(u'.', -1);
        if (suffix != suggestedName) dialog->setDefaultSuffix(suffix);
        co_return co_await chosen(dialog, context);
    }

    QCoro::Task<std::optional<QString>> openPath(QWidget* context, QString title,
                                                 QStringList extensions) override {
        auto* dialog = make(context, title);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        QStringList patterns;
        for (const QString& e : extensions) patterns.append(QStringLiteral("*.") + e);
        // The patterns form one space-separated filter: {"csv", "txt"} gives "*.csv *.txt".
        dialog->setNameFilter(patterns.join(u' '));
        co_return co_await chosen(dialog, context);
    }

  private:
    static QString documents() {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // An empty writable location falls back to the home folder, so the dialog still has a
        // folder to start in.
        return dir.isEmpty() ? QDir::homePath() : dir;
    }
    static QFileDialog* make(QWidget* context, const QString& title) {
        // The dialog is parented to the context's top-level window, to stay modal over it; a null
        // context gives a dialog with no parent.
        auto* dialog = new QFileDialog(context ? context->window() : nullptr, title, documents());
        dialog->setModal(true);
        return dialog;
    }
    static QCoro::Task<std::optional<QString>> chosen(QFileDialog* dialog, QWidget* context) {
        QPointer<QFileDialog> guard(dialog);
        dialog->open();
        const int result = co_await waitForDialog(dialog, context);
        // The QPointer turns a dialog destroyed during the wait into none, instead of a read
        // through a dangling pointer.
        if (!guard) co_return std::nullopt;
        // The files are read before deleteLater, which only schedules the deletion.
        const QStringList files = dialog->selectedFiles();
        dialog->deleteLater();
        if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) co_return std::nullopt;
        co_return files.first();
    }
};

FileChooser* g_current = nullptr;

}  // namespace

FileChooser& FileChooser::current() {
    static SystemFileChooser system;
    // g_current is not owned here: the test keeps it alive until it calls setCurrent(nullptr).
    return g_current ? *g_current : system;
}

void FileChooser::setCurrent(FileChooser* chooser) {
    g_current = chooser;
}

}  // namespace ui
