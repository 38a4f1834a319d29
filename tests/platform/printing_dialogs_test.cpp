// The system print dialog and the save dialog, driven as a user would.
#include "cups_test_queues.h"
#include "platform/pdf_writer.h"
#include "platform/printing.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

// The dialogs load fonts; fontconfig keeps its caches until the process ends and the test
// application is never torn down, so the leak checker is told about that one library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

using platform::PageFormat;
using platform::Printing;

// The open dialog of the given object name, or nothing.
template <typename T>
T* openDialog(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return qobject_cast<T*>(w);
    }
    return nullptr;
}

class PrintingDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override { cups_test::ensureApplication(); }
    // Closed dialogs are deleted later, by the event loop; no test leaves one behind.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QTemporaryDir _dir;
};

TEST_F(PrintingDialogsTest, CancelledPrintDialogPrintsNothing) {
    REQUIRE_CUPS_SCHEDULER();  // the dialog asks the print server for its printers
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto task = Printing::system().printWithDialog({"receipt", {{image, PageFormat::mm(80, 80), {}}}});
    QDialog* dialog = openDialog<QDialog>("tovraPrintDialog");
    ASSERT_NE(dialog, nullptr);
    QTimer::singleShot(0, dialog, &QDialog::reject);
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

TEST_F(PrintingDialogsTest, SavedPdfIsWrittenWhereTheUserChose) {
    const QByteArray pdf = "%PDF-1.4 bytes of a receipt";
    const QString path = _dir.filePath("kept.pdf");
    auto task = Printing::system().savePdf(pdf, "../tovra-R-000123.pdf");
    QFileDialog* dialog = openDialog<QFileDialog>("tovraSavePdfDialog");
    ASSERT_NE(dialog, nullptr);
    // Only the name is offered, never a path of the caller's.
    EXPECT_EQ(dialog->selectedFiles().value(0).section('/', -1), "tovra-R-000123.pdf");
    QTimer::singleShot(0, dialog, [dialog, path] {
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    });
    QTimer::singleShot(10000, dialog, &QDialog::reject);  // a dialog that stays open fails the test
    EXPECT_TRUE(QCoro::waitFor(task));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pdf);
}

TEST_F(PrintingDialogsTest, CancelledSaveWritesNothing) {
    auto task = Printing::system().savePdf("%PDF", "receipt.pdf");
    QFileDialog* dialog = openDialog<QFileDialog>("tovraSavePdfDialog");
    ASSERT_NE(dialog, nullptr);
    QTimer::singleShot(0, dialog, &QDialog::reject);
    EXPECT_FALSE(QCoro::waitFor(task));
}

}  // namespace
