// The product file dialog over a real shop: export, template and import through a file chooser
// the test answers, each outcome's message and colour, cancelled dialogs, files that are
// refused before anything is written, a save that cannot be made, and a user who may not see
// costs.
#include "ui/products/csv_dialog.h"
#include "products_test_support.h"
#include "services/products/product_csv.h"
#include "ui/widgets/file_chooser.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

namespace {

using ui::CsvOutcome;
using Kind = ui::CsvOutcome::Kind;

// Answers the file dialogs with what the test set, and remembers what they were asked.
class FakeChooser final : public ui::FileChooser {
  public:
    // Installs itself as the current chooser while it lives, and clears that on destruction so
    // later code never reaches a destroyed chooser.
    FakeChooser() { setCurrent(this); }
    ~FakeChooser() override { setCurrent(nullptr); }
    // Records the title and the suggested name it was given, then returns the preset answer; an
    // empty answer stands for a cancelled chooser.
    QCoro::Task<std::optional<QString>> savePath(QWidget*, QString title, QString suggestedName) override {
        saveTitle = title;
        suggested = suggestedName;
        co_return saveAnswer;
    }
    QCoro::Task<std::optional<QString>> openPath(QWidget*, QString title, QStringList extensions) override {
        openTitle = title;
        allowed = extensions;
        co_return openAnswer;
    }
    std::optional<QString> saveAnswer, openAnswer;
    QString saveTitle, suggested, openTitle;
    QStringList allowed;
};

// Returns an empty array when the file cannot be opened, so a file that was never written compares
// as empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fatal assertion returns only from this helper, not from the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class CsvDialogTest : public productstest::CatalogueTest {
  protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        ASSERT_TRUE(_files.isValid());
        // A fresh dialog per test, built on the fixture's shop; TearDown destroys it before the
        // base fixture tears that shop down.
        _dialog = std::make_unique<ui::ProductCsvDialog>(*_shop);
        _dialog->show();
    }
    void TearDown() override {
        _dialog.reset();
        CatalogueTest::TearDown();
    }
    // Runs the event loop until the dialog's task completes, so each call returns a finished
    // outcome.
    CsvOutcome run(QCoro::Task<CsvOutcome> task) { return QCoro::waitFor(std::move(task)); }
    QString path(const char* name) const { return _files.filePath(QString::fromLatin1(name)); }

    // Declared before the dialog, so it exists for the whole of the dialog's life.
    FakeChooser _chooser;
    QTemporaryDir _files;
    std::unique_ptr<ui::ProductCsvDialog> _dialog;
};

TEST_F(CsvDialogTest, ExportWritesTheChosenFileWholeAndCountsTheProducts) {
    // An old export at the chosen path must not survive behind a "saved".
    writeFile(path("old.csv"), "an old export\n");
    _chooser.saveAnswer = path("old.csv");
    const CsvOutcome r = run(_dialog->exportCsv());
    EXPECT_EQ(r.kind, Kind::Done);
    EXPECT_EQ(_chooser.saveTitle, QString::fromUtf8("حفظ الملف"));
    EXPECT_EQ(_chooser.suggested, "tovra-products-2026-03-05.csv");
    EXPECT_EQ(r.message, QString::fromUtf8("اتحفظ: %1 (7 صنف)").arg(path("old.csv")));
    EXPECT_EQ(_dialog->message(), r.message);
    EXPECT_FALSE(_dialog->messageIsError());
    const QByteArray bytes = readFile(path("old.csv"));
    // The saved bytes must equal the service's own export, with costs included, byte for byte.
    EXPECT_EQ(bytes, services::productCsvBytes(services::exportProductCsv(catalog(), true).text));
    EXPECT_TRUE(bytes.contains(",35.00,28.00,20,piece,"));  // the owner sees costs

    _chooser.saveAnswer = path("template.csv");
    const CsvOutcome t = run(_dialog->saveTemplate());
    EXPECT_EQ(t.kind, Kind::Done);
    EXPECT_EQ(_chooser.suggested, "tovra-products-template.csv");
    EXPECT_EQ(t.message, QString::fromUtf8("اتحفظ: %1").arg(path("template.csv")));
    EXPECT_EQ(readFile(path("template.csv")), services::productCsvBytes(services::productCsvTemplate()));
}

TEST_F(CsvDialogTest, CancelledAndFailedSavesSayWhich) {
    // A cancelled chooser writes nothing, so the temporary folder stays empty.
    _chooser.saveAnswer = std::nullopt;
    const CsvOutcome cancelled = run(_dialog->exportCsv());
    EXPECT_EQ(cancelled.kind, Kind::Cancelled);
    EXPECT_EQ(cancelled.message, QString::fromUtf8("اتلغى"));
    EXPECT_FALSE(_dialog->messageIsError());
    EXPECT_TRUE(QDir(_files.path()).isEmpty());

    writeFile(path("a-file"), "x");
    // The path runs through a regular file, so no folder can be made there and the save must fail.
    _chooser.saveAnswer = path("a-file") + "/products.csv";  // a folder that cannot exist
    const CsvOutcome failed = run(_dialog->saveTemplate());
    EXPECT_EQ(failed.kind, Kind::Failed);
    EXPECT_TRUE(failed.message.startsWith(QString::fromUtf8("الحفظ فشل: "))) << failed.message.toStdString();
    EXPECT_TRUE(_dialog->messageIsError());
    auto* label = _dialog->findChild<QLabel*>("csvMessage");
    ASSERT_TRUE(label);
    // The failure shows in the message label's colour as well as in its text.
    EXPECT_TRUE(label->styleSheet().contains("#dc2626"));
}

TEST_F(CsvDialogTest, ImportTakesAFileAndRefusesOnesNotInUtf8) {
    const qsizetype before = catalog().products().size();
    const struct {
        const char* name;
        QByteArray bytes;
        Kind kind;
        const char* message;
    } cases[] = {
        {"header only", QByteArray("\xEF\xBB\xBFName,Barcode\n"), Kind::Failed, "الملف فاضي أو مش بالشكل الصح"},
        {"Windows-1256", QByteArray("x\n\xD4\xC7\xED,5,3\n"), Kind::Failed, nullptr},
        {"UTF-16", QByteArray("\xFF\xFE" "x\0\n\0y\0,\0" "5\0\n\0", 14), Kind::Failed, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("in.csv"), c.bytes);
        _chooser.openAnswer = path("in.csv");
        const CsvOutcome r = run(_dialog->importPicked());
        EXPECT_EQ(r.kind, c.kind);
        // Where no exact message is given, only the message's fixed opening is checked.
        if (c.message)
            EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        else
            EXPECT_TRUE(r.message.startsWith(QString::fromUtf8("الملف مش سليم: ")));
        // A refused file adds no product.
        EXPECT_EQ(catalog().products().size(), before);
    }
    EXPECT_EQ(_chooser.openTitle, QString::fromUtf8("اختار ملف الأصناف (CSV)"));
    EXPECT_EQ(_chooser.allowed, (QStringList{"csv", "txt"}));

    _chooser.openAnswer = std::nullopt;
    EXPECT_EQ(run(_dialog->importPicked()).kind, Kind::Cancelled);

    // A new product, an update by barcode, and a line naming p-cola's carton code.
    writeFile(path("in.csv"), services::productCsvBytes(services::productCsvHeader() + QString::fromUtf8(
                                                            "\nكركديه,6229990000001,12,9,10,piece,مشروبات,0\n"
                                                            "شاي,6221000000011,40\n"
                                                            "كولا,16221000000025,11\n")));
    _chooser.openAnswer = path("in.csv");
    const CsvOutcome r = run(_dialog->importPicked());
    EXPECT_EQ(r.kind, Kind::Done);
    EXPECT_TRUE(r.message.startsWith(QString::fromUtf8("تمام — اتضاف/اتحدّث 2 صنف — 1 سطر")))
        << r.message.toStdString();
    // Only the new line adds a product; the other lines update existing ones.
    EXPECT_EQ(catalog().products().size(), before + 1);
    // The imported price of 40 is stored as 4000, and the name from the file replaces the old one.
    EXPECT_EQ(product("p-tea").price, 4000);
    EXPECT_EQ(product("p-tea").name, QString::fromUtf8("شاي"));
}

TEST_F(CsvDialogTest, AUserWhoCannotSeeCostsNeitherExportsNorImportsThem) {
    // A user with the products right only, who may not see costs.
    signInWith({"products"});
    _chooser.saveAnswer = path("out.csv");
    ASSERT_EQ(run(_dialog->exportCsv()).kind, Kind::Done);
    const QString text = QString::fromUtf8(readFile(path("out.csv")));
    // The cost column is written empty for this user.
    EXPECT_TRUE(text.contains(",6221000000011,35.00,,20,piece,"));
    EXPECT_FALSE(text.contains("28.00"));

    // The line's cost column holds 1, but only the price is applied: p-tea's stored cost stays
    // 2800.
    writeFile(path("in.csv"), services::productCsvBytes(services::productCsvHeader() +
                                                        QStringLiteral("\nx,6221000000011,36,1\n")));
    _chooser.openAnswer = path("in.csv");
    ASSERT_EQ(run(_dialog->importPicked()).kind, Kind::Done);
    EXPECT_EQ(product("p-tea").price, 3600);
    EXPECT_EQ(product("p-tea").cost, 2800);
}

}  // namespace
