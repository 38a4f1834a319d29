/*
 * Draws the shift page and runs its actions. load reads the open shift's summary and up to 40
 * closed shifts from the engine. Only on success does it store them and call rebuild, which throws
 * away the previous body widget and lays out a fresh one from the stored data. A change of the
 * shift state or of the engine reloads, while a language change only rebuilds. The action
 * coroutines each keep a QPointer to the page and leave it alone once it is gone after an await.
 * They write through the engine and print through the shop's print service only when one is
 * present.
 */
#include "ui/shift/shift_screen.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "data/cash_move.h"
#include "data/pay.h"
#include "platform/clock.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/sync_service.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace ui {
namespace {

using i18n::tr;

const QColor kTeal{0x0F, 0x76, 0x6E};
const QColor kAmberTone{0xD9, 0x77, 0x06};

QString money(qint64 piasters) {
    return core::fmtMoney(piasters);
}

// The source text is translated here on each build, so a rebuild after a language change shows the
// new words.
QPushButton* actionButton(QWidget* parent, const QString& objectName, const QString& source,
                          const QString& kind) {
    auto* b = new QPushButton(i18n::tr(source), parent);
    b->setObjectName(objectName);
    b->setMinimumHeight(40);
    setButtonKind(b, kind);
    return b;
}

// Plain text keeps names from being read as markup. The weight and pixel size come from a style
// sheet using the app's font family.
QLabel* boldLabel(const QString& text, QWidget* parent, int px = 15) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("font: 800 %1px '%2';").arg(px).arg(kFontFamily));
    return l;
}

}  // namespace

// The difference is counted minus expected, in piasters. A negative difference is a shortage,
// shown by its absolute amount in red with the error tone. A positive one is an excess in the info
// colour, and zero shows the balanced line with money(0). For example, counted 950 against
// expected 1000 gives -50, shown as the shortage word and money(50).
VarianceLine varianceLine(qint64 counted, qint64 expected) {
    const qint64 diff = counted - expected;
    if (diff < 0)
        return {i18n::tr(QStringLiteral("عجز")) + QStringLiteral(" ") + money(-diff), colors::kRed, QStringLiteral("error")};
    if (diff > 0)
        return {i18n::tr(QStringLiteral("زيادة")) + QStringLiteral(" ") + money(diff), colors::kInfo, QStringLiteral("info")};
    return {i18n::tr(QStringLiteral("مضبوط ✓")) + QStringLiteral(" ") + money(0), colors::kGreen, QStringLiteral("success")};
}

ShiftScreen::ShiftScreen(ShopContext& shop, ShiftState& shift, ShiftDocs docs, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift), _docs(std::move(docs)) {
    setObjectName(QStringLiteral("shiftScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    _column = new QVBoxLayout(page);
    _column->setContentsMargins(18, 16, 18, 16);
    scroll->setWidget(page);
    // Both sources trigger a fresh read. A failing read keeps the last drawn page and shows a
    // toast.
    connect(&_shift, &ShiftState::changed, this, &ShiftScreen::load);
    connect(&_shop.engine, &services::Engine::changed, this, &ShiftScreen::load);
    // A language change redraws from the stored figures without reading them again.
    onLanguageChange(this, [this] { rebuild(); });
    // If this first read fails, _loaded stays false, so a later rebuild shows the busy bar until a
    // read succeeds.
    load();
}

void ShiftScreen::load() {
    // The figures are read into locals first, so a failure halfway leaves the stored summary and
    // log as they were.
    std::optional<services::ShiftSummary> summary;
    QList<data::Shift> closed;
    try {
        // With no shift held, the summary stays empty and rebuild draws the card for opening a
        // shift instead.
        if (const auto& open = _shift.shift()) summary = _shop.engine.shiftSummary(*open);
        for (const data::Shift& s : _shop.engine.allShifts()) {
            // Open shifts have closedAt 0 and are skipped. The log keeps the first 40 closed
            // shifts in the order the engine returns them.
            if (s.closedAt == 0) continue;
            closed.append(s);
            if (closed.size() == 40) break;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Reading the shift's figures failed:" << QString::fromUtf8(e.what());
        toast(this, services::errorSentence(e), true);
        return;
    }
    _summary = std::move(summary);
    _closed = std::move(closed);
    _loaded = true;
    rebuild();
}

void ShiftScreen::rebuild() {
    // The old body is deleted first and the new one is inserted at index 0, so the column always
    // holds one body at its top. Deleting null on the first pass does nothing.
    delete _body;
    _body = new QWidget(this);
    auto* v = new QVBoxLayout(_body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    _column->insertWidget(0, _body);
    if (!_loaded) {
        auto* busy = new QProgressBar(_body);
        // A 0..0 range turns the bar into an indefinite busy indicator.
        busy->setRange(0, 0);
        v->addWidget(busy, 0, Qt::AlignCenter);
        return;
    }
    if (!_summary) {
        auto* box = new QWidget;
        auto* b = new QVBoxLayout(box);
        auto* icon = new QLabel(box);
        icon->setPixmap(clockLockIcon(colors::kAmber, 44).pixmap(44, 44));
        icon->setAlignment(Qt::AlignCenter);
        b->addWidget(icon);
        auto* text = boldLabel(i18n::tr(QStringLiteral("مفيش وردية مفتوحة")), box, 18);
        text->setAlignment(Qt::AlignCenter);
        b->addWidget(text);
        auto* open = actionButton(box, QStringLiteral("shiftOpen"), QStringLiteral("فتح وردية جديدة"),
                                  QStringLiteral("filled"));
        open->setIcon(padlockIcon(Qt::white, true));
        // The button only starts the coroutine. runGuarded runs the task from this synchronous
        // slot.
        connect(open, &QPushButton::clicked, this, [this] { runGuarded(openShift()); });
        b->addWidget(open, 0, Qt::AlignHCenter);
        auto* card = new TovraCard(box, 24, {}, _body);
        card->setObjectName(QStringLiteral("noShiftCard"));
        v->addWidget(card);
    } else {
        const services::ShiftSummary& s = *_summary;
        auto* box = new QWidget;
        auto* b = new QVBoxLayout(box);
        auto* head = new QHBoxLayout();
        auto* lock = new QLabel(box);
        lock->setPixmap(padlockIcon(colors::kGreen, true, 20).pixmap(20, 20));
        head->addWidget(lock);
        head->addWidget(boldLabel(i18n::trf(QStringLiteral("وردية {0}"), {core::isolated(s.shift.cashierName)}), box, 17));
        head->addStretch();
        auto* since =
            new QLabel(i18n::trf(QStringLiteral("من {0}"), {core::isolated(core::fmtDateTimeMs(s.shift.openedAt))}), box);
        setTone(since, QStringLiteral("muted"));
        head->addWidget(since);
        b->addLayout(head);
        auto* tiles = new QHBoxLayout();
        auto* expected =
            new KpiTile(QStringLiteral("متوقع في الدرج"), money(s.expectedCash), drawerIcon(kTeal, 24), kTeal);
        expected->setObjectName(QStringLiteral("tileExpected"));
        auto* net =
            new KpiTile(QStringLiteral("صافي المبيعات"), money(s.salesTotal - s.returnsTotal),
                        salesIcon(colors::kGreen, 24), colors::kGreen, i18n::trf(QStringLiteral("{0} فاتورة"), {s.salesCount}));
        net->setObjectName(QStringLiteral("tileNet"));
        auto* returns =
            new KpiTile(QStringLiteral("مرتجعات"), money(s.returnsTotal), returnIcon(kAmberTone, 24), kAmberTone);
        returns->setObjectName(QStringLiteral("tileReturns"));
        tiles->addWidget(expected);
        tiles->addWidget(net);
        tiles->addWidget(returns);
        b->addLayout(tiles);
        auto* buttonsBox = new QWidget(box);
        auto* flow = new FlowLayout(buttonsBox, 8);
        struct Move {
            const char* name;
            QString type;
            QString label;
        };
        // Each move hands its type string to move(). There, only the deposit skips the approval.
        for (const Move& m : {Move{"shiftDeposit", QStringLiteral("deposit"), QStringLiteral("إيداع")},
                              Move{"shiftWithdraw", QStringLiteral("withdraw"), QStringLiteral("سحب")},
                              Move{"shiftDrop", QStringLiteral("drop"), QStringLiteral("توريد للخزنة")}}) {
            auto* button =
                actionButton(buttonsBox, QString::fromLatin1(m.name), m.label, QStringLiteral("outlined"));
            // The type is copied into the lambda because m does not outlive the loop.
            connect(button, &QPushButton::clicked, this, [this, type = m.type] { runGuarded(move(type)); });
            flow->addWidget(button);
        }
        auto* x = actionButton(buttonsBox, QStringLiteral("shiftX"), QStringLiteral("تقرير X"),
                               QStringLiteral("outlined"));
        connect(x, &QPushButton::clicked, this, [this] { runGuarded(xReport()); });
        flow->addWidget(x);
        auto* z = actionButton(buttonsBox, QStringLiteral("shiftClose"), QStringLiteral("تقفيل الوردية (Z)"),
                               QStringLiteral("danger"));
        connect(z, &QPushButton::clicked, this, [this] { runGuarded(close()); });
        flow->addWidget(z);
        b->addWidget(buttonsBox);
        v->addWidget(new TovraCard(box, 18, {}, _body));

        v->addWidget(new SectionTitle(i18n::tr(QStringLiteral("تفاصيل الدرج")), _body));
        auto* drawer = new QWidget;
        auto* d = new QVBoxLayout(drawer);
        // Every kind, the void's take-back too, so the lines add up to the expected figure.
        for (const services::DrawerLine& l : s.drawerLines()) {
            auto* kv = new KV(l.label, money(l.amount));
            // Each drawer row is named cash_ followed by its line's type, so each kind can be
            // found by name.
            kv->setObjectName(QStringLiteral("cash_") + l.type);
            d->addWidget(kv);
        }
        auto* line = new QFrame(drawer);
        line->setFrameShape(QFrame::HLine);
        d->addWidget(line);
        auto* expectedRow = new KV(i18n::tr(QStringLiteral("المتوقع")), money(s.expectedCash), true);
        expectedRow->setObjectName(QStringLiteral("cash_expected"));
        d->addWidget(expectedRow);
        v->addWidget(new TovraCard(drawer, 16, {}, _body));

        v->addWidget(new SectionTitle(i18n::tr(QStringLiteral("المبيعات حسب طريقة الدفع")), _body));
        auto* methods = new QWidget;
        auto* m = new QVBoxLayout(methods);
        const core::LabelMap labels = data::Pay::labels();
        for (const auto& [method, amount] : s.byMethod) {
            // A payment method with no label shows its raw key.
            auto* kv = new KV(labels.value(method, method), money(amount));
            kv->setObjectName(QStringLiteral("method_") + method);
            m->addWidget(kv);
        }
        v->addWidget(new TovraCard(methods, 16, {}, _body));
    }

    v->addWidget(new SectionTitle(i18n::tr(QStringLiteral("سجل الورديات المقفولة")), _body));
    if (_closed.isEmpty()) {
        v->addWidget(new TovraCard(new EmptyState(QStringLiteral("لسه مفيش ورديات مقفولة"), {}), 16,
                                   {}, _body));
    }
    // This log is drawn whether or not a shift is open.
    for (const data::Shift& shift : _closed) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        auto* words = new QVBoxLayout();
        words->addWidget(boldLabel(core::isolatedLine({shift.cashierName, shift.deviceId}), row, 14));
        // From the opening to the closing, the arrow pointing the way the line reads.
        auto* when = new QLabel(core::fmtDateTime(QDateTime::fromMSecsSinceEpoch(shift.openedAt)) +
                                    (i18n::isArabic() ? QStringLiteral(" ← ") : QStringLiteral(" → ")) +
                                    core::fmtDateTime(QDateTime::fromMSecsSinceEpoch(shift.closedAt)),
                                row);
        when->setObjectName(QStringLiteral("closedShiftTimes"));
        setTone(when, QStringLiteral("muted"));
        when->setStyleSheet(QStringLiteral("font-size: 12px;"));
        words->addWidget(when);
        h->addLayout(words, 1);
        QWidget* variance;
        // This uses the same sign rule as varianceLine, but for the stored variance of a closed
        // shift and as a pill.
        if (shift.variance < 0)
            variance = pill(i18n::trf(QStringLiteral("عجز {0}"), {money(-shift.variance)}), colors::kRed);
        else if (shift.variance > 0)
            variance = pill(i18n::trf(QStringLiteral("زيادة {0}"), {money(shift.variance)}), colors::kInfo);
        else
            variance = pill(i18n::tr(QStringLiteral("مضبوط")), colors::kGreen);
        variance->setObjectName(QStringLiteral("variancePill"));
        h->addWidget(variance);
        auto* again = new QToolButton(row);
        again->setObjectName(QStringLiteral("reprintZ"));
        again->setIcon(printerIcon(colors::kGrey));
        again->setToolTip(i18n::tr(QStringLiteral("إعادة طباعة Z")));
        // The shift is copied into the lambda, so the reprint uses the shift as it was when the
        // row was drawn.
        connect(again, &QToolButton::clicked, this, [this, shift] { runGuarded(reprint(shift)); });
        h->addWidget(again);
        auto* card = new TovraCard(row, 12, {}, _body);
        card->setObjectName(QStringLiteral("closedShift"));
        v->addWidget(card);
    }
    v->addStretch();
}

// Engine refusals show their own message. Any other exception is handled as a storage failure,
// which reads the state again.
QCoro::Task<> ShiftScreen::openShift() {
    QPointer<ShiftScreen> self(this);
    try {
        co_await _shift.ensureOpen(this);
    } catch (const services::EngineError& e) {
        if (self) toast(self, e.message(), true);
    } catch (const std::exception& e) {
        if (self) self->storageFailed(QStringLiteral("الوردية ما اتفتحتش: {0}"), e);
    }
}

void ShiftScreen::storageFailed(const QString& message, const std::exception& e) {
    qWarning().noquote() << "Shift page:" << QString::fromUtf8(e.what());
    // The write may have gone through before the failure: show what the store now holds.
    _shift.refreshQuietly();
    load();
    // The failure's words fill the message's {0}.
    toast(this, i18n::trf(message, {services::errorWords(e)}), true);
}

QCoro::Task<> ShiftScreen::move(QString type) {
    QPointer<ShiftScreen> self(this);
    // With no shift held there is no drawer to move cash in or out of.
    if (!_shift.shift()) co_return;
    // Withdrawals and drops need approval from someone with the shift-close permission. A deposit
    // needs none.
    if (type != QStringLiteral("deposit")) {
        const auto approver = co_await askApproval(this, _shop.session, services::perm::kShiftClose,
                                                   i18n::tr(QStringLiteral("سحب نقدية من الدرج")));
        if (!approver || !self) co_return;
    }
    const QString title = type == QStringLiteral("deposit") ? QStringLiteral("إيداع نقدية في الدرج")
                          : type == QStringLiteral("drop") ? QStringLiteral("توريد من الدرج للخزنة")
                                                           : QStringLiteral("سحب نقدية من الدرج");
    const std::optional<qint64> amount = co_await promptMoney(this, i18n::tr(title));
    // A cancelled, zero or negative amount ends the move without writing anything.
    if (!amount || *amount <= 0 || !self) co_return;
    PromptTextOptions noteOptions;  // named: see promptText
    noteOptions.ok = QStringLiteral("تسجيل");
    const std::optional<QString> typedNote =
        co_await promptText(this, i18n::tr(QStringLiteral("بيان (اختياري)")), noteOptions);
    if (!self) co_return;
    // A cancelled note still records the move, with an empty note.
    const QString note = typedNote.value_or(QString());
    const std::optional<data::Shift> shift = _shift.shift();
    if (!shift) co_return;  // closed meanwhile: nothing moves into a closed drawer
    data::CashMove voucher;
    try {
        // The engine's returned record is what the printed voucher is built from.
        voucher = _shop.engine.cashMove(type, *amount, _shop.auth.actor(), *shift, note);
    } catch (const services::EngineError& e) {
        toast(self, e.message(), true);
        co_return;
    } catch (const std::exception& e) {
        storageFailed(QStringLiteral("حركة الدرج ما اتسجلتش: {0}"), e);
        co_return;
    }
    if (_shop.print) {
        // The voucher's outcome is not shown: the move is recorded either way.
        co_await _shop.print->printDoc(QStringLiteral("cashMove"), _docs.cashMoveVoucher(voucher));
    }
    if (self) toast(self, i18n::tr(QStringLiteral("تم التسجيل")));
}

QCoro::Task<> ShiftScreen::xReport() {
    QPointer<ShiftScreen> self(this);
    // There is nothing to report without an open shift's summary or a print service. The X report
    // uses the summary from the last load, not a fresh read.
    if (!_summary || !_shop.print) co_return;
    const print::PrintResult r = co_await _shop.print->printDoc(
        QStringLiteral("xReport"), _docs.shiftReport(*_summary, false), std::nullopt, true);
    if (!self) co_return;
    if (r.ok())
        toast(self, i18n::tr(QStringLiteral("اتطبع تقرير X")));
    else
        toast(self, r.message, r.isError());
}

QCoro::Task<> ShiftScreen::reprint(data::Shift shift) {
    QPointer<ShiftScreen> self(this);
    if (!_shop.print) co_return;
    services::ShiftSummary summary;
    try {
        // The closed shift's summary is recomputed from the engine and then printed as a Z.
        summary = _shop.engine.shiftSummary(shift);
    } catch (const std::exception& e) {
        toast(this, services::errorSentence(e), true);
        co_return;
    }
    const print::PrintResult r = co_await _shop.print->printDoc(
        QStringLiteral("shiftClose"), _docs.shiftReport(summary, true), std::nullopt, true);
    if (!self) co_return;
    if (r.ok())
        toast(self, i18n::tr(QStringLiteral("اتطبع")));
    else
        toast(self, r.message, r.isError());
}

QCoro::Task<> ShiftScreen::close() {
    // One close at a time: a second press while the first waits does nothing.
    if (_closing || !_shift.shift()) co_return;
    // _closing is set before the first await, so a press that arrives during the approval sees it.
    _closing = true;
    QPointer<ShiftScreen> self(this);
    // Done clears _closing whenever the coroutine frame ends, on every path. It goes through the
    // QPointer, so a destroyed page is never touched.
    struct Done {
        QPointer<ShiftScreen> s;
        ~Done() {
            if (s) s->_closing = false;
        }
    } done{self};

    const auto approver = co_await askApproval(this, _shop.session, services::perm::kShiftClose,
                                               i18n::tr(QStringLiteral("تقفيل الوردية")));
    if (!approver || !self) co_return;
    // The shift is read again after the approval wait. The summary is built fresh, so the expected
    // cash shown matches the drawer now rather than at the last load.
    const std::optional<data::Shift> shift = _shift.shift();
    if (!shift) co_return;
    services::ShiftSummary fresh;
    try {
        fresh = _shop.engine.shiftSummary(*shift);
    } catch (const std::exception& e) {
        toast(self, services::errorSentence(e), true);
        co_return;
    }

    DialogFrame f = makeDialogFrame(this, QStringLiteral("closeShiftDialog"),
                                    i18n::tr(QStringLiteral("تقفيل الوردية")), QStringLiteral("إلغاء"),
                                    QStringLiteral("قفل الوردية وطباعة Z"), QStringLiteral("danger"));
    f.dialog->setFixedWidth(420);
    auto* expected = new KV(i18n::tr(QStringLiteral("المتوقع في الدرج")), money(fresh.expectedCash), true);
    f.content->addWidget(expected);
    auto* counted = new MoneyField(i18n::tr(QStringLiteral("المبلغ المعدود فعلياً")), f.dialog);
    counted->setObjectName(QStringLiteral("countedField"));
    f.content->addWidget(counted);
    auto* diff = new QLabel(f.dialog);
    diff->setObjectName(QStringLiteral("varianceLine"));
    diff->setStyleSheet(QStringLiteral("font-weight: 800;"));
    // Its line's room is kept while nothing is counted: the line that comes with the first
    // digit moves neither the dialog nor its keys under the pointer.
    diff->ensurePolished();
    diff->setMinimumHeight(diff->fontMetrics().height());
    f.content->addWidget(diff);
    auto* notes = new QLineEdit(f.dialog);
    notes->setObjectName(QStringLiteral("closeNote"));
    notes->setPlaceholderText(i18n::tr(QStringLiteral("ملاحظات (اختياري)")));
    f.content->addWidget(notes);
    // redraw captures the dialog's widgets by pointer and the expected cash by value. The confirm
    // key is enabled only for a readable count with no problem. For example, expected 1000 and
    // counted 1200 shows an excess of 200 in the info tone. A count with a problem shows that
    // problem in the error tone and disables the key.
    auto redraw = [counted, diff, ok = f.ok, expectedCash = fresh.expectedCash] {
        const std::optional<qint64> amount = counted->amount();
        // A count that does not read, or beyond what a drawer can hold (a barcode's digits), is
        // said, not closed on.
        const QString why = counted->problem();
        ok->setEnabled(amount.has_value() && why.isEmpty());
        // An empty field clears the line rather than showing a difference.
        if (!amount && why.isEmpty()) {
            diff->clear();
            return;
        }
        const VarianceLine line =
            why.isEmpty() ? varianceLine(*amount, expectedCash) : VarianceLine{why, {}, QStringLiteral("error")};
        diff->setText(line.text);
        setTone(diff, line.tone);
        diff->setStyleSheet(QStringLiteral("font-weight: 800;"));
    };
    connect(counted, &QLineEdit::textChanged, f.dialog, redraw);
    // Run once so the confirm key starts disabled on the empty field.
    redraw();
    // What was typed is taken as the dialog is accepted, before it goes.
    auto answer = std::make_shared<std::pair<std::optional<qint64>, QString>>();
    connect(f.dialog, &QDialog::accepted, f.dialog, [answer, counted, notes] {
        *answer = {counted->amount(), notes->text().trimmed()};
    });
    f.dialog->show();
    counted->setFocus();
    // This waits until the dialog finishes. Only an accepted dialog on a living page goes on.
    const int result = co_await waitForDialog(f.dialog, this);
    if (result != QDialog::Accepted || !self) co_return;
    const std::optional<qint64> amount = answer->first;
    const QString note = answer->second;
    // A dialog accepted without a readable count closes nothing.
    if (!amount) co_return;

    services::ShiftSummary closed;
    try {
        // The count and note read when the dialog was accepted go to the engine along with the
        // shift read after the approval.
        closed = _shop.engine.closeShift(*shift, *amount, _shop.auth.actor(), note);
    } catch (const services::EngineError& e) {
        // An engine refusal re-reads the held shift quietly and shows the engine's message. Any
        // other failure goes through storageFailed.
        _shift.refreshQuietly();
        toast(self, e.message(), true);
        co_return;
    } catch (const std::exception& e) {
        storageFailed(QStringLiteral("الوردية ما اتقفلتش: {0}"), e);
        co_return;
    }
    // The held shift is re-read once the close is written, before printing.
    _shift.refreshQuietly();
    // The page may be gone once the report has printed; the shop's services are not.
    ShopContext& shop = _shop;
    std::optional<print::PrintResult> printed;
    // Without a print service, printed stays empty and the toast below reports a plain success.
    if (shop.print)
        printed = co_await shop.print->printDoc(QStringLiteral("shiftClose"), _docs.shiftReport(closed, true));
    if (self) {
        if (printed && printed->isError())
            toast(self, printed->message, true);
        else
            toast(self, i18n::tr(QStringLiteral("اتقفلت الوردية")));
    }
    // Sync is asked through the saved shop reference after the close, whether or not the page
    // still exists.
    shop.sync.syncNow();
}

}  // namespace ui
