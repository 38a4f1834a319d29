#pragma once
// Reading documents back as lines of text, for the document builders' tests: each block as its
// kind and the fields a builder sets, compared line by line so a failure names the first line
// that differs. Also a fixture with real settings in a temporary folder and a fixed clock.
#include "core/i18n.h"
#include "platform/clock.h"
#include "receipt_test_support.h"
#include "services/print/blocks.h"
#include "services/print/doc_builder.h"

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace doctest {

inline QString num(double v) {
    return QString::number(v);
}

// One block as a line of text: its kind and the fields a builder sets.
inline QString summary(const print::BlockPtr& b) {
    using namespace print;
    if (const auto* t = blockAs<TextBlock>(b)) {
        QString s = "text(" + t->text + ", " + num(t->size);
        if (t->bold) s += ", bold";
        if (t->invert) s += ", inverted";
        if (t->align == TextAlign::start) s += ", start";
        if (t->align == TextAlign::end) s += ", end";
        if (t->maxLines) s += ", lines " + QString::number(*t->maxLines);
        return s + ")";
    }
    if (const auto* r = blockAs<RowBlock>(b)) {
        return "row(" + r->label + " / " + r->value + ", " + num(r->size) + (r->bold ? ", bold)" : ")");
    }
    if (const auto* c = blockAs<ColsBlock>(b)) {
        return "cols(" + c->cells.join(" | ") + ", " + num(c->size) + (c->header ? ", header)" : ")");
    }
    if (const auto* d = blockAs<DividerBlock>(b)) return d->dashed ? "divider(dashed)" : "divider";
    if (const auto* bc = blockAs<BarcodeBlock>(b)) {
        return "barcode(" + bc->data + ", " + bc->type + ", " + num(bc->barHeight) + ")";
    }
    if (const auto* q = blockAs<QrBlock>(b)) return "qr(" + q->data + ", " + num(q->size) + ")";
    if (const auto* qr = blockAs<QrRowBlock>(b)) {
        QStringList items;
        for (const QrItem& i : qr->items) items.append(i.data + " [" + i.caption + "]");
        return "qrRow(" + num(qr->size) + ": " + items.join("; ") + ")";
    }
    if (const auto* l = blockAs<LogoBlock>(b)) return "logo(" + num(l->size) + ")";
    if (const auto* sp = blockAs<SpaceBlock>(b)) return "space(" + num(sp->h) + ")";
    return "unknown";
}

inline QStringList lines(const print::Blocks& doc) {
    QStringList out;
    for (const print::BlockPtr& b : doc) out.append(summary(b));
    return out;
}

inline QStringList utf8(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out.append(QString::fromUtf8(t));
    return out;
}

// Compares line by line, so a failure names the first line that differs.
inline void expectLines(const QStringList& actual, const QStringList& expected) {
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const QString a = i < actual.size() ? actual[i] : "<none>";
        const QString e = i < expected.size() ? expected[i] : "<none>";
        EXPECT_EQ(a.toStdString(), e.toStdString()) << "line " << i;
    }
}

// Real settings over a database in a temporary folder, read on a fixed clock.
class DocTest : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::setAppLang("ar");
        i18n::setReceiptLang("ar");
    }
    void TearDown() override {
        i18n::setAppLang("ar");
        i18n::setReceiptLang("ar");
    }
    void set(std::initializer_list<std::pair<const char*, mireld::Value>> entries) {
        mireld::ValueMap m;
        for (const auto& [k, v] : entries) m.insert(QString::fromLatin1(k), v);
        settings().setMany(m);
    }
    services::AppSettings& settings() { return _fx.settings(); }
    print::DocBuilder docs() { return print::DocBuilder(settings()); }

    receipttest::SettingsFixture _fx;
    platform::FixedClock _clock{receipttest::kSaleTs};
    platform::ScopedClock _scopedClock{_clock};
};

}  // namespace doctest

namespace doctest {

// The head and footer every paper but the labels shares, under default settings (the built-in
// logo, the default shop name and footer), around the body's lines.
inline QStringList framed(bool english, const QString& title, const QStringList& body,
                          const QString& subtitle = {}) {
    QStringList out{
        "logo(56)",
        english ? "text(Tovra Supermarket, 30, bold)" : QString::fromUtf8("text(سوبر ماركت توفرا, 30, bold)"),
        "space(4)", "text(" + title + ", 26, bold, inverted)"};
    if (!subtitle.isEmpty()) out.append("text(" + subtitle + ", 20)");
    out.append("space(4)");
    out += body;
    out += QStringList{"divider(dashed)",
                       english ? "text(Thanks for your visit — every penny counts, 20)"
                               : QString::fromUtf8("text(شكراً لزيارتكم — كل توفرا محسوب, 20)"),
                       english ? "text(Tovra — Every penny counts, 16)"
                               : QString::fromUtf8("text(توفرا — كل توفرا محسوب, 16)"),
                       "space(18)"};
    return out;
}

}  // namespace doctest
