// Whole documents compared with golden pictures kept in the repository.
//
// Pages are compared after thresholding to one bit, with a small budget of differing pixels,
// so that a FreeType or HarfBuzz update that moves a few anti-aliased edges does not fail the
// build while a moved block, a lost line or a broken shape does. Run the tests with
// TOVRA_UPDATE_GOLDENS=1 to rewrite the pictures after an intended change, then look at them.
#include "golden_support.h"
#include "print_test_support.h"
#include "services/print/logo_images.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

namespace {

using namespace print;
using print_test::make;

struct Paper {
    const char* name;
    int width;
    double scale;
};

Blocks receipt(bool english) {
    // Picks the English or the Arabic wording of each text, so the two languages render the same
    // blocks with the same sizes and flags.
    auto t = [english](const char* ar, const char* en) { return QString::fromUtf8(english ? en : ar); };
    using A = TextAlign;
    // These weights and aligns are shared by the header row and every item row.
    const QList<double> weights = {4, 1.3, 1.7, 2};
    const QList<A> aligns = {A::start, A::center, A::end, A::end};
    // The long closing text ends in 2: its own wording says it is cut after two lines. The Latin
    // product name and the three-decimal quantity put mixed scripts and widths into the Arabic
    // columns.
    return {
        make<LogoBlock>(56),
        make<TextBlock>(t("سوبر ماركت النور", "Al Nour Supermarket"), 30, true),
        make<TextBlock>(t("١٢ شارع التحرير، الدقي — ٠١٠٠١٢٣٤٥٦٧", "12 Tahrir St, Dokki - 01001234567"), 18),
        make<SpaceBlock>(4),
        make<TextBlock>(t("فاتورة ضريبية مبسطة", "Simplified tax invoice"), 22, true, A::center, true),
        make<RowBlock>(t("رقم الفاتورة", "Invoice no."), QStringLiteral("01-1-000123"), 20),
        make<RowBlock>(t("التاريخ", "Date"), QStringLiteral("2026-12-14 14:30"), 20),
        make<DividerBlock>(true),
        make<ColsBlock>(
            QStringList{t("الصنف", "Item"), t("الكمية", "Qty"), t("السعر", "Price"), t("الإجمالي", "Total")},
            weights, aligns, 19, true),
        make<ColsBlock>(QStringList{t("بيبسي ١ لتر", "Pepsi 1 L"), QStringLiteral("2"),
                                    QStringLiteral("17.50"), QStringLiteral("35.00")},
                        weights, aligns, 20),
        make<ColsBlock>(QStringList{t("رز مصري فاخر ٥ كيلو", "Egyptian rice, premium 5 kg"),
                                    QStringLiteral("1"), QStringLiteral("165.00"), QStringLiteral("165.00")},
                        weights, aligns, 20),
        make<ColsBlock>(QStringList{QStringLiteral("Nescafé Gold 95g"), QStringLiteral("1.250"),
                                    QStringLiteral("240.00"), QStringLiteral("300.00")},
                        weights, aligns, 20),
        make<DividerBlock>(),
        make<RowBlock>(t("الإجمالي", "Total"), QStringLiteral("500.00"), 26, true),
        make<RowBlock>(t("نقدي", "Cash"), QStringLiteral("500.00"), 20),
        make<TextBlock>(
            t("خمسمائة جنيه فقط لا غير، وده نص طويل شوية عشان يتقطع بعد سطرين بالظبط زي ما المفروض يحصل في "
              "الفاتورة، ولسه فيه كلام كمان بعد كده مش هيظهر خالص لأن السطرين خلصوا ومفيش مكان تاني",
              "Five hundred pounds only, and this text is long enough to be cut after exactly two "
              "lines the way the receipt expects it to be, and there are more words after that which never "
              "show"),
            17, false, A::start, false, 2),
        make<SpaceBlock>(6),
        make<BarcodeBlock>(QStringLiteral("01-1-000123"), QStringLiteral("code39"), 54),
        make<QrBlock>(QStringLiteral("TOVRA|01-1-000123|50000|1765715400000"), 130),
        make<QrRowBlock>(
            QList<QrItem>{{QStringLiteral("https://maps.example/alnour"), t("موقعنا", "Find us")},
                          {QStringLiteral("https://wa.me/201001234567"), t("واتساب", "WhatsApp")}},
            120),
        make<TextBlock>(t("توفرا — كل توفرا محسوب", "Tovra — Every penny counts"), 16),
        make<SpaceBlock>(18),
    };
}

Blocks label(bool english) {
    return {
        make<TextBlock>(english ? QStringLiteral("Roumy cheese") : QStringLiteral("جبنة رومي"), 22, true,
                        TextAlign::center, false, 1),
        make<BarcodeBlock>(QStringLiteral("2100042012509"), QStringLiteral("ean13"), 60),
        make<RowBlock>(english ? QStringLiteral("Price") : QStringLiteral("السعر"), QStringLiteral("125.03"),
                       24, true),
    };
}

// Renders one paper's picture. The 80 mm receipt is drawn at 576 pixels and scale 1, the 58 mm one
// at 384 pixels and 384 / 576 = 2/3, and the label at 400 by 240.
QImage render(const char* paper, bool english) {
    // This object lives until render returns, so it covers both building the blocks and drawing
    // them.
    print_test::ReceiptLang lang(english ? QStringLiteral("en") : QStringLiteral("ar"));
    const QString name = QString::fromLatin1(paper);
    if (name == QLatin1String("80mm")) return BlockRenderer::renderImage(receipt(english), 576, 1);
    if (name == QLatin1String("58mm")) return BlockRenderer::renderImage(receipt(english), 384, 2.0 / 3.0);
    if (name == QLatin1String("a4")) {
        // A4 lays out the same 576-pixel receipt across 1240 pixels, a scale of about 2.153.
        const double scale = 1240.0 / 576.0;
        const QList<Blocks> pages = BlockRenderer::paginate(receipt(english), 1240, scale);
        // At that scale the receipt is expected to take two pages, so a change in where the page
        // breaks also fails here, not only in the picture.
        EXPECT_EQ(pages.size(), 2);  // the first page is compared
        return BlockRenderer::renderImage(pages.front(), 1240, scale, 10, BlockRenderer::kA4Height);
    }
    // A 50 x 30 mm label: 8 pixels a millimetre, a 6-pixel margin.
    return BlockRenderer::renderImage(label(english), 400, 1, 6, 240);
}

class Golden : public print_test::PrintTest,
               public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        // With no custom logo, LogoBlock draws from this image rather than the badge.
        LogoBlock::preload(QString());  // the program's own receipt image
    }
    void TearDown() override {
        // Clears the built-in image that SetUp's preload installed, so it does not carry over into
        // other suites.
        setBuiltInLogo({});
        PrintTest::TearDown();
    }
};

TEST_P(Golden, MatchesThePicture) {
    const auto [paper, english] = GetParam();
    // Each case has its own file, for example label_ar.png.
    const QString file = QStringLiteral("%1/%2_%3.png")
                             .arg(QStringLiteral(TOVRA_PRINT_GOLDEN_DIR), QString::fromLatin1(paper),
                                  english ? QStringLiteral("en") : QStringLiteral("ar"));
    // The rendered page is thresholded to 0 or 255 before it is written or compared.
    const QImage actual = print_test::oneBit(render(paper, english));
    if (qEnvironmentVariableIntValue("TOVRA_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(actual.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(file))
            << file.toStdString();
        // The run is skipped after writing, so it is never compared with the file it just made.
        GTEST_SKIP() << "rewrote " << file.toStdString();
    }
    QImage golden;
    ASSERT_TRUE(golden.load(file)) << file.toStdString() << " missing: run with TOVRA_UPDATE_GOLDENS=1";
    // The golden file is stored as Format_Mono. Thresholding it again gives one byte a pixel, the
    // same layout as actual, which differingPixels needs.
    golden = print_test::oneBit(golden);
    // This must be checked first. differingPixels walks the first image's width and height and
    // reads the second image's lines at those places.
    ASSERT_EQ(actual.size(), golden.size());
    const qint64 differing = print_test::differingPixels(actual, golden);
    // Half a per mille of the page: a few glyph edges, not a glyph.
    const qint64 budget = qint64(actual.width()) * actual.height() / 2000;
    EXPECT_LE(differing, budget) << file.toStdString();
    if (differing > budget) {
        // The file is named from the case, so 58mm_en gives 58mm_en_actual.png in the temporary
        // folder. Each failing case then leaves its own image.
        const QString seen =
            QDir::temp().filePath(QFileInfo(file).completeBaseName() + QStringLiteral("_actual.png"));
        actual.save(seen);
        ADD_FAILURE() << "the rendered page is in " << seen.toStdString();
    }
}

// Four papers times two languages make eight cases.
INSTANTIATE_TEST_SUITE_P(
    Papers, Golden, ::testing::Combine(::testing::Values("80mm", "58mm", "a4", "label"), ::testing::Bool()),
    [](const auto& param) {
        // Gives names such as a4_en. They contain only letters, digits and underscores, which
        // gtest requires.
        return std::string(std::get<0>(param.param)) + (std::get<1>(param.param) ? "_en" : "_ar");
    });

}  // namespace
