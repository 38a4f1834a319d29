#include "platform/printing_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>

#include <qcoro/qcorosignal.h>

namespace platform::qtprint {

namespace {

// The dialogs are windows: without a widget application there is nothing to show them in.
void requireWidgets() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw PrintingError(QStringLiteral("no application window to show the dialog in"));
    }
}

// The program's window the dialogs are shown over, modal to it. Not simply the active window: it
// may be a dialog that is closing (the dialog would die with it), or none at all while the window
// system has yet to activate the program's window again; a dialog with no owner blocks nothing
// and sits outside what watches the program's window.
QWidget* dialogOwner() {
    QWidget* owner = QApplication::activeWindow();
    while (owner && owner->parentWidget()) owner = owner->parentWidget()->window();
    if (owner) return owner;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() == Qt::Window) return top;
    return nullptr;
}

QPageLayout layoutOf(const PageFormat& format) {
    const QPageSize size(QSizeF(format.widthMm, format.heightMm), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void paintPages(QPrinter& printer, const RasterDocument& document) {
    if (document.pages.isEmpty()) throw PrintingError(QStringLiteral("nothing to print"));
    printer.setFullPage(true);
    printer.setDocName(document.jobName);
    printer.setPageLayout(layoutOf(document.format()));
    QPainter painter;
    if (!painter.begin(&printer)) throw PrintingError(QStringLiteral("the printer cannot be drawn on"));
    for (qsizetype i = 0; i < document.pages.size(); ++i) {
        const RasterPage& page = document.pages[i];
        if (i > 0) {
            printer.setPageLayout(layoutOf(page.format));
            if (!printer.newPage()) {
                painter.end();
                throw PrintingError(QStringLiteral("the printer refused a new page"));
            }
        }
        // With the full page the painter's origin is the paper's top left corner.
        const double perMm = printer.resolution() / 25.4;
        const QRectF at = page.placement();
        painter.drawImage(QRectF(at.x() * perMm, at.y() * perMm, at.width() * perMm, at.height() * perMm),
                          page.image);
    }
    if (!painter.end()) throw PrintingError(QStringLiteral("the printer failed to finish the job"));
}

QCoro::Task<std::optional<QString>> printWithDialog(RasterDocument doc) {
    requireWidgets();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    // The dialog offers the job's name as the file name when printing to a file.
    printer->setDocName(safeFileName(doc.jobName));
    printer->setPageLayout(layoutOf(doc.format()));
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), dialogOwner());
    dialog->setObjectName(QStringLiteral("tovraPrintDialog"));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
    if (result != QDialog::Accepted) co_return std::nullopt;
    paintPages(*printer, doc);
    const QString chosen =
        printer->outputFormat() == QPrinter::NativeFormat ? printer->printerName() : QString();
    co_return chosen;
}

QCoro::Task<bool> savePdf(QByteArray bytes, QString fileName) {
    requireWidgets();
    QPointer<QFileDialog> dialog = new QFileDialog(dialogOwner());
    dialog->setObjectName(QStringLiteral("tovraSavePdfDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Only a name is offered; the folder is the user's to choose.
    dialog->selectFile(safeFileName(QFileInfo(fileName).fileName()));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    const QString path = dialog ? dialog->selectedFiles().value(0) : QString();
    if (dialog) dialog->deleteLater();
    if (result != QDialog::Accepted || path.isEmpty()) co_return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw PrintingError(QStringLiteral("cannot save %1: %2").arg(path, file.errorString()));
    }
    co_return true;
}

}  // namespace platform::qtprint

namespace platform {

QCoro::Task<std::optional<QString>> QtDialogPrinting::printWithDialog(RasterDocument document) {
    const std::optional<QString> printed = co_await qtprint::printWithDialog(std::move(document));
    co_return printed;
}

QCoro::Task<bool> QtDialogPrinting::savePdf(QByteArray pdf, QString fileName) {
    const bool saved = co_await qtprint::savePdf(std::move(pdf), std::move(fileName));
    co_return saved;
}

}  // namespace platform
