#include "ui/checkout/code_entry.h"

#include "core/digits.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "services/catalog/catalog.h"
#include "services/checkout/code_grammar.h"
#include "ui/checkout/discard_later.h"
#include "ui/scanner/code_field.h"
#include "ui/key_handler.h"
#include "ui/retranslate.h"
#include "ui/scanner/scan_left_code.h"
#include "ui/scanner/scan_guard.h"
#include "ui/scanner/scan_watch.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace ui {

using i18n::trf;

namespace {

constexpr int kListRows = 20;

// One row of the live search list: name and stock over the price; a tap adds the product.
class ResultRow final : public QFrame {
  public:
    ResultRow(const data::Product& p, qint64 level, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), _onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("resultRow"));
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(
            themed(QStringLiteral("QFrame#resultRow[chosen=\"true\"] { background: {line};"
                                  " border-radius: 6px; }")));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        auto* name = new QLabel(p.name, this);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* sub = new QLabel(trf(QStringLiteral("{0}مخزون {1}"),
                                   {p.barcode.isEmpty() ? QString() : p.barcode + QStringLiteral(" · "),
                                    core::fmtQty(level, p.weighted)}),
                               this);
        sub->setTextFormat(Qt::PlainText);
        sub->setStyleSheet(themed(QStringLiteral("color: {muted}; font-size: 12px;")));
        texts->addWidget(name);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto* price = new QLabel(core::fmtMoney(p.price), this);
        price->setStyleSheet(QStringLiteral("font-weight: 700;"));
        row->addWidget(price);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && _onTap) _onTap();
    }

  private:
    std::function<void()> _onTap;
};

}  // namespace

CodeEntry::CodeEntry(const services::Catalog& catalog, Hooks hooks, QWidget* parent)
    : QWidget(parent), _catalog(catalog), _hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("codeEntry"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("codeField"));
    _field->setMinimumHeight(46);
    _field->setStyleSheet(QStringLiteral("font-size: 16px;"));
    _clearText = new QPushButton(style()->standardIcon(QStyle::SP_LineEditClearButton), QString(), this);
    _clearText->setObjectName(QStringLiteral("clearCode"));
    _clearText->setAutoDefault(false);
    _clearText->setFocusPolicy(Qt::NoFocus);
    setButtonKind(_clearText, QStringLiteral("text"));
    _clearText->hide();
    auto* add = new QPushButton(this);
    add->setObjectName(QStringLiteral("addCode"));
    onLanguageChange(this, [this, add] {
        _field->setPlaceholderText(i18n::tr(QStringLiteral("امسح الباركود أو اكتب اسم الصنف  (مثال: 3*باركود)")));
        add->setText(i18n::tr(QStringLiteral("إضافة")));
        add->setToolTip(i18n::tr(QStringLiteral("إضافة الباركود (Enter)")));
    });
    add->setMinimumHeight(46);
    add->setAutoDefault(false);
    add->setFocusPolicy(Qt::NoFocus);
    setButtonKind(add, QStringLiteral("filled"));
    row->addWidget(_field, 1);
    row->addWidget(_clearText);
    row->addWidget(add);
    col->addLayout(row);

    _resultsBox = new QWidget(this);
    _resultsBox->setObjectName(QStringLiteral("resultsList"));
    auto* resultsLayout = new QVBoxLayout(_resultsBox);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    _resultsBox->hide();
    col->addWidget(_resultsBox);

    _scanTimer.setSingleShot(true);
    _scanTimer.setInterval(kSubmitDelayMs);
    connect(&_scanTimer, &QTimer::timeout, this, [this] {
        // Late by more than a key's gap (the window was held up): the scan's next keys may be
        // waiting behind this, so they get one more delay (once) to arrive before what came so
        // far is submitted.
        if (!_stallWaited && _sinceScanEdit.isValid() &&
            _sinceScanEdit.elapsed() > kSubmitDelayMs + ScanRhythm::kPaceGapMs) {
            _sinceScanEdit.invalidate();
            _scanTimer.start(kSubmitDelayMs);
            return;
        }
        // A code the catalogue does not know may be the head of one the scanner's radio stalled:
        // the rest may come until the burst's longest gap after its last key.
        if (!std::exchange(_stallWaited, true) && !knowsPending()) {
            _scanTimer.start(int(ScanRhythm::kBurstGapMs + ScanRhythm::kPaceGapMs) - kSubmitDelayMs);
            return;
        }
        submitPending();
    });
    _searchTimer.setSingleShot(true);
    _searchTimer.setInterval(2 * int(ScanRhythm::kScanPaceMs));
    connect(&_searchTimer, &QTimer::timeout, this, [this] { searchNow(_field->text()); });

    connect(_field, &QLineEdit::textEdited, this, [this](const QString& text) { onEdited(text); });
    connect(_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { _clearText->setVisible(!text.isEmpty()); });
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        if (_chosen >= 0)
            pickRow(_shownIds[_chosen]);
        else
            _hooks.submit(_field->text(), std::exchange(_scanEnd, false));
    });
    // A code a scan left here (one without its end key, or refused) is replaced by the next run
    // of keys, never extended; this entry's own filter, installed after, sees each key first.
    takesCodes(_field);
    new ScanLeftCode(_field);
    _field->installEventFilter(this);
    new KeyHandler(this, [this](QKeyEvent* key, QWidget* target) { return takeStrayKey(*key, target); });
    connect(_clearText, &QPushButton::clicked, this, [this] {
        reset();
        focusField();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        if (_field->text().trimmed().isEmpty())
            focusField();
        else
            _hooks.submit(_field->text(), false);
    });
}

CodeEntry::~CodeEntry() {
    _scanTimer.stop();
    _searchTimer.stop();
}

void CodeEntry::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // In its window now: the window's rhythm hears every key from here on, those of a scan that
    // goes on into a dialog too.
    guardWindow(this);
}

bool CodeEntry::onFieldKey(const QKeyEvent& key) {
    const ScanRhythm::Beat beat = ScanWatch::of(this)->rhythm().hear(key);
    // An end key types nothing: the edit that comes next is not its.
    _keyBeat = beat.end ? ScanRhythm::Beat{} : beat;
    // A scan's Tab reaches the field as its Enter (scan_guard.h).
    _scanEnd = beat.end && beat.scan;
    if (beat.end) return false;
    // A code still waiting to submit itself goes first: the next burst of keys, or a key after a
    // stall that follows a whole code (a second code sent without an end key), is another code.
    const bool next = beat.keys == 1 || (beat.gap >= ScanRhythm::kPaceGapMs && pendingIsWholeCode());
    if (next && _scanTimer.isActive()) submitPending();
    return false;
}

bool CodeEntry::takeStrayKey(const QKeyEvent& key, QWidget* target) {
    // Only a key that came back unused: seen at the window, the last stop of its way up from the
    // widget that has the keyboard (none of them took it), or sent to the window itself while
    // nothing has the keyboard, whether the window is the active one or not. A key the field let
    // pass on to its parents (an Enter) is the field's own, and so is one sent on to it here.
    if (key.type() != QEvent::KeyPress || !target->isWindow() || !screenIsCurrent(this, target)) return false;
    if (target->focusWidget() == _field) return false;
    ScanRhythm& rhythm = ScanWatch::of(this)->rhythm();
    if (!rhythm.scannerKey(key)) return false;
    // A blank or an end key no widget took is a person's, on nothing, until its run is a scan; a
    // scan's first keys have taken the keyboard to the field by then.
    const bool widgetsKey = key.key() == Qt::Key_Space || ScanRhythm::isEndKey(key.key());
    if (widgetsKey && !rhythm.hear(key).scan) return false;
    focusField();
    QKeyEvent press(QEvent::KeyPress, key.key(), key.modifiers(), key.text());
    press.setTimestamp(key.timestamp());
    QApplication::sendEvent(_field, &press);
    return true;
}

bool CodeEntry::pendingIsWholeCode() const {
    return _scanTimer.isActive() && knowsPending();
}

bool CodeEntry::knowsPending() const {
    return _catalog.scan(services::splitCode(core::toWesternDigits(_scanText.trimmed())).code).has_value();
}

std::optional<QString> CodeEntry::takePending() {
    if (!_scanTimer.isActive()) return std::nullopt;
    _scanTimer.stop();
    if (_field->text() != _scanText) return std::nullopt;
    return _scanText;
}

void CodeEntry::submitPending() {
    _scanTimer.stop();
    // Submitted only while the field still holds exactly the scanned text: a scanner that sent
    // Enter has already emptied it.
    if ((!_hooks.live || _hooks.live()) && _field->text() == _scanText) _hooks.submit(_scanText, true);
}

bool CodeEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && event->type() == QEvent::KeyPress && onFieldKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == _field && event->type() == QEvent::KeyPress && !_shownIds.isEmpty() &&
        _resultsBox->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int last = int(_shownIds.size()) - 1;
        if (key == Qt::Key_Down) {
            choose(qMin(_chosen + 1, last));
            return true;
        }
        if (key == Qt::Key_Up) {
            choose(qMax(_chosen - 1, -1));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CodeEntry::choose(int index) {
    _chosen = index;
    for (int i = 0; i < _shownIds.size(); ++i) {
        QWidget* row = _resultRows.value(_shownIds[i]).widget;
        if (!row || row->property("chosen").toBool() == (i == index)) continue;
        row->setProperty("chosen", i == index);
        row->style()->unpolish(row);
        row->style()->polish(row);
        if (i == index && _resultsScroll) _resultsScroll->ensureWidgetVisible(row, 0, 0);
    }
}

void CodeEntry::pickRow(const QString& id) {
    if (!_results) return;
    const auto listed = std::find_if(_results->cbegin(), _results->cend(),
                                     [&](const data::Product& p) { return p.id == id; });
    if (listed == _results->cend()) return;
    // The product as the catalogue holds it now: the row may be older.
    const data::Product* now = _catalog.products().find(id);
    const data::Product product = now ? *now : *listed;
    // Picked first: a scanned code still waiting in the field goes into the cart before it.
    _hooks.pick(product);
    reset();
}

void CodeEntry::focusField() {
    _field->setFocus();
}

void CodeEntry::reset() {
    _field->clear();
    _results.reset();
    rebuildResults();
    emit resultsChanged();
}

void CodeEntry::accepted() {
    _scanTimer.stop();
    _searchTimer.stop();
    _field->clear();
    if (_results) {
        _results.reset();
        rebuildResults();
        emit resultsChanged();
    }
}

void CodeEntry::refused() {
    // Answered: a scan's code waiting to submit itself is not refused a second time.
    _scanTimer.stop();
    _field->selectAll();
}

void CodeEntry::showResults(QList<data::Product> found) {
    _results = std::move(found);
    rebuildResults();
    emit resultsChanged();
}

void CodeEntry::onEdited(const QString& text) {
    _scanTimer.stop();
    // The key that made this edit (none for a paste): timed when the keyboard sent it, so a
    // window busy while the scan came still sees the scanner's pace.
    const ScanRhythm::Beat beat = std::exchange(_keyBeat, {});
    // A quantity typed before the scan ("3*") stays its prefix.
    const QString w = services::splitCode(core::toWesternDigits(text.trimmed())).code;
    const bool digits = std::all_of(w.cbegin(), w.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (beat.scan && digits && w.size() >= kMinDigits) {
        _scanText = text;
        _scanTimer.start(kSubmitDelayMs);
        _sinceScanEdit.start();
        _stallWaited = false;
    }
    // While a scanner's code is arriving, the name search waits for its end: every keystroke
    // of it would search the whole catalogue for a text about to be submitted. Typing by hand
    // keeps its live search.
    if (digits && w.size() >= 2 && beat.gap >= 0 && beat.gap <= qint64(ScanRhythm::kScanPaceMs)) {
        _searchTimer.start();
        return;
    }
    _searchTimer.stop();
    searchNow(text);
}

void CodeEntry::searchNow(const QString& text) {
    const services::Catalog& catalog = _catalog;
    const QString t = text.trimmed();
    std::optional<QList<data::Product>> before = std::move(_results);
    if (t.size() >= 2 && !catalog.scan(t))
        _results = catalog.search(t);
    else
        _results.reset();
    // The same products as before (a scanner's digits narrowing a search that still finds the
    // same first products): the list and the grid already show them.
    const auto ids = [](const std::optional<QList<data::Product>>& list) {
        QStringList out;
        if (list)
            for (const data::Product& p : *list) out.append(p.id);
        return out;
    };
    if (before.has_value() != _results.has_value() || ids(before) != ids(_results)) {
        // At the next turn of the event loop: only the list of the last text is ever seen.
        scheduleResults();
        emit resultsChanged();
    }
}

void CodeEntry::scheduleResults() {
    if (_resultsDirty) return;
    _resultsDirty = true;
    QTimer::singleShot(0, this, [this] {
        if (_resultsDirty) rebuildResults();
    });
}

void CodeEntry::rebuildResults() {
    _resultsDirty = false;
    // A new list starts with no row chosen.
    _chosen = -1;
    _shownIds.clear();
    if (!_results || _results->isEmpty()) {
        for (const ShownRow& r : std::as_const(_resultRows)) discardLater(r.widget);
        _resultRows.clear();
        _resultsBox->hide();
        return;
    }
    if (!_resultsList) {
        _resultsScroll = new QScrollArea(_resultsBox);
        _resultsScroll->setFrameShape(QFrame::NoFrame);
        _resultsScroll->setWidgetResizable(true);
        _resultsScroll->setMaximumHeight(230);
        _resultsList = new QWidget(_resultsScroll);
        auto* col = new QVBoxLayout(_resultsList);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addStretch();
        _resultsScroll->setWidget(_resultsList);
        _resultsBox->layout()->addWidget(_resultsScroll);
    }
    // Rows are kept while what they show is unchanged: every keystroke of a scanner's burst
    // searches again, and the first rows by name are mostly the same products each time.
    const services::Catalog& catalog = _catalog;
    auto* col = static_cast<QVBoxLayout*>(_resultsList->layout());
    while (QLayoutItem* item = col->takeAt(0)) delete item;
    QHash<QString, ShownRow> next;
    const qsizetype n = qMin<qsizetype>(_results->size(), kListRows);
    for (qsizetype i = 0; i < n; ++i) {
        const data::Product& p = (*_results)[i];
        const qint64 level = catalog.levelOf(p.id);
        const QString sig =
            QStringLiteral("%1|%2|%3|%4|%5").arg(p.name, p.barcode).arg(level).arg(p.price).arg(p.weighted);
        const auto old = _resultRows.constFind(p.id);
        QWidget* row = old != _resultRows.cend() && old->sig == sig ? old->widget.data() : nullptr;
        if (!row) {
            row = new ResultRow(
                p, level, [this, id = p.id] { pickRow(id); }, _resultsList);
        }
        if (row->property("chosen").toBool()) {
            row->setProperty("chosen", false);
            row->style()->unpolish(row);
            row->style()->polish(row);
        }
        next.insert(p.id, ShownRow{sig, row});
        _shownIds.append(p.id);
        col->addWidget(row);
        row->show();
    }
    col->addStretch();
    // At least three rows in full, whatever the cart below wants of the height: a list squeezed
    // to one row hides the other matches.
    int rowsHeight = 0;
    for (int i = 0; i < qMin<int>(int(n), 3); ++i)
        rowsHeight += next.value(_shownIds[i]).widget->sizeHint().height() + (i ? col->spacing() : 0);
    _resultsScroll->setMinimumHeight(qMin(rowsHeight, _resultsScroll->maximumHeight()));
    for (auto it = _resultRows.cbegin(); it != _resultRows.cend(); ++it) {
        const auto kept = next.constFind(it.key());
        if (kept == next.cend() || kept->widget != it->widget) discardLater(it->widget);
    }
    _resultRows = next;
    _resultsBox->show();
}

}  // namespace ui
