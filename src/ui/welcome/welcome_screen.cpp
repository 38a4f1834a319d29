/*
 * Builds the welcome slides and the guide page. WelcomeScreen stacks one page per slide in a
 * QStackedWidget. Every move (Back, Next, an arrow shortcut, a horizontal swipe) goes through
 * go(), which clamps the index, switches the page and calls refresh() to update the buttons and
 * dots; refresh() also runs on a language change. Skip and the last slide's Start call the
 * caller's done action. GuideScreen keeps a stack whose first page is a scrolled column of
 * GuideCards. showSlides() pushes a WelcomeScreen onto that stack, and its done action returns to
 * the guide and schedules the slides for deletion.
 */
#include "ui/welcome/welcome_screen.h"

#include "core/i18n.h"
#include "ui/widgets/lang_switch.h"
#include "ui_kit/logo.h"
#include "ui/retranslate.h"
#include "ui_kit/theme.h"
#include "ui/widgets/tr_label.h"
#include "ui/welcome/welcome_art.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <algorithm>

namespace ui {
namespace {

using i18n::tr;

// art is a factory rather than a built widget, so each slide page creates its own picture as a
// child of its art box when the pager is filled.
struct Slide {
    std::function<QWidget*(QWidget*)> art;
    QString title;
    QString text;
};

// The six slides. The first one's text ends in the product's slogan.
QList<Slide> slides() {
    // Builds a fresh list on each call. The entry count must stay equal to kSlides: the pager gets
    // one page per entry, while the dots, the last-slide test and the clamp in go() all use
    // kSlides.
    return {
        {[](QWidget* p) { return new TovraLogo(170, p); }, QStringLiteral("أهلاً بيك في توفرا"),
         QStringLiteral(
             "برنامج واحد لمحلك: بيع وفواتير ومخزون وعملاء وحسابات. بسيط، وبيشتغل من غير نت، وكل توفرا "
             "فيه محسوب.")},
        {[](QWidget* p) { return sellArt(p); }, QStringLiteral("بيع في ثواني"),
         QStringLiteral("اسحب الباركود أو دوّر بالاسم، والفاتورة بتتحسب لوحدها. ادفع واطبع وخلص الزبون.")},
        {[](QWidget* p) { return stockArt(p); }, QStringLiteral("مخزونك قدام عينك"),
         QStringLiteral(
             "الكمية بتنزل مع كل بيعة، والبرنامج بينبهك على اللي قرب يخلص أو قرب ينتهي، وبيتابع ديون "
             "العملاء.")},
        {[](QWidget* p) { return reportArt(p); }, QStringLiteral("اعرف كسبت كام"),
         QStringLiteral("وردية ودرج ومصروفات ومشتريات وتقارير، عشان تعرف مكسبك الحقيقي كل يوم.")},
        {[](QWidget* p) { return managerArt(p); }, QStringLiteral("محلك معاك في موبايلك"),
         QStringLiteral("من واجهة المدير تتابع البيع والفروع وانت بره المحل، وتقفل أي جهاز من بعيد.")},
        {[](QWidget* p) { return pcArt(p); }, QStringLiteral("انت على النسخة الأقوى"),
         QStringLiteral(
             "الكمبيوتر هو قلب المحل: شاشة كبيرة واختصارات وطابعة ودرج فلوس، ومنه بيتفتح المدير على "
             "موبايلك.")},
    };
}

// The picture and the words share the page height 5 to 4. The stretches above and below the art
// centre it vertically inside its share.
QWidget* slidePage(const Slide& slide, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(24, 8, 24, 8);
    v->setSpacing(12);
    auto* artBox = new QWidget(page);
    auto* artLayout = new QVBoxLayout(artBox);
    artLayout->addStretch();
    // The factory parents the picture to artBox, so the box owns and deletes it.
    artLayout->addWidget(slide.art(artBox), 0, Qt::AlignHCenter);
    artLayout->addStretch();
    v->addWidget(artBox, 5);
    auto* words = new QWidget(page);
    auto* w = new QVBoxLayout(words);
    w->setSpacing(6);
    auto* title = trLabel(slide.title, words,
                          themed(QStringLiteral("font: 800 24pt '%1'; color: {lock};")).arg(kFontFamily));
    title->setObjectName(QStringLiteral("slideTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto* text =
        trLabel(slide.text, words, themed(QStringLiteral("font: 15pt '%1'; color: {ink};")).arg(kFontFamily));
    text->setObjectName(QStringLiteral("slideText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    w->addWidget(title);
    w->addWidget(text);
    w->addStretch();
    // The words sit in a transparent, frameless scroll area, so a long text on a short window
    // scrolls instead of squeezing the picture.
    auto* scroll = new QScrollArea(page);
    scroll->setWidget(words);
    // Resizable, so the words widget takes the scroll area's width and word wrap breaks against
    // it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    v->addWidget(scroll, 4);
    return page;
}

// A guide card: a white card, its picture beside the text when wide enough, above it when not.
class GuideCard final : public QFrame {
  public:
    // Starts side by side. resizeEvent switches to stacked once the card is narrower than
    // kGuideCardWideFrom.
    GuideCard(QWidget* art, const QString& title, const QStringList& points, QWidget* action, QWidget* parent)
        : QFrame(parent) {
        setObjectName(QStringLiteral("guideCard"));
        setStyleSheet(QStringLiteral("QFrame#guideCard { background: white; border-radius: 16px; }"));
        _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _layout->setContentsMargins(18, 18, 18, 18);
        _layout->setSpacing(18);
        // GuideScreen creates the pictures without a parent, so this reparenting is what gives the
        // card ownership of them.
        art->setParent(this);
        _art = art;
        _layout->addWidget(art, 0, Qt::AlignCenter);
        auto* column = new QVBoxLayout();
        column->setSpacing(8);
        auto* heading = trLabel(
            title, this, themed(QStringLiteral("font: 800 18px '%1'; color: {lock};")).arg(kFontFamily));
        heading->setObjectName(QStringLiteral("guideTitle"));
        heading->setWordWrap(true);
        column->addWidget(heading);
        for (const QString& point : points) {
            auto* row = new QHBoxLayout();
            auto* check = new QLabel(QStringLiteral("✔"), this);
            setTone(check, QStringLiteral("accent"));
            check->setStyleSheet(QStringLiteral("font-size: 14px;"));
            row->addWidget(check, 0, Qt::AlignTop);
            auto* text = trLabel(point, this, QStringLiteral("font: 14px '%1';").arg(kFontFamily));
            text->setObjectName(QStringLiteral("guidePoint"));
            text->setWordWrap(true);
            row->addWidget(text, 1);
            column->addLayout(row);
        }
        // Adding action to the layout moves it into this card. Only the first card in GuideScreen
        // passes one; the others pass null.
        if (action) column->addWidget(action, 0, Qt::AlignLeading);
        column->addStretch();
        _layout->addLayout(column, 1);
    }
    // True while the picture is above the text rather than beside it.
    bool stacked() const { return _layout->direction() == QBoxLayout::TopToBottom; }

  protected:
    // For example, a card 600 px wide lays out left to right (600 ≥ 560), and one 500 px wide lays
    // out top to bottom. setDirection is called only when the side actually changes.
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        const auto dir = width() >= kGuideCardWideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (_layout->direction() != dir) _layout->setDirection(dir);
    }

  private:
    QBoxLayout* _layout;
    QWidget* _art;
};

}  // namespace

// The content column is capped at 680 px wide inside the outer layout.
WelcomeScreen::WelcomeScreen(services::AppSettings& settings, std::function<void()> done, bool firstRun,
                             QWidget* parent)
    : QWidget(parent), _done(std::move(done)) {
    setObjectName(QStringLiteral("welcomeScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(themed(QStringLiteral("ui--WelcomeScreen { background: {pale}; }")));
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QHBoxLayout(this);
    auto* column = new QWidget(this);
    column->setMaximumWidth(680);
    outer->addWidget(column);
    auto* v = new QVBoxLayout(column);

    auto* top = new QHBoxLayout();
    // GuideScreen passes firstRun false, so settings goes unused when the slides are shown again
    // from the guide.
    if (firstRun) top->addWidget(new LangSwitch(settings, false, column));
    top->addStretch();
    _skip = new QPushButton(column);
    _skip->setObjectName(QStringLiteral("welcomeSkip"));
    setButtonKind(_skip, QStringLiteral("text"));
    trButton(_skip, QStringLiteral("تخطي"));
    // done may be an empty function; the call is guarded so Skip then does nothing.
    connect(_skip, &QPushButton::clicked, this, [this] {
        if (_done) _done();
    });
    top->addWidget(_skip);
    v->addLayout(top);

    _pager = new QStackedWidget(column);
    _pager->setObjectName(QStringLiteral("welcomePager"));
    // One page per slide, so the pager index and _page always match after go().
    for (const Slide& slide : slides()) _pager->addWidget(slidePage(slide, _pager));
    v->addWidget(_pager, 1);

    auto* dots = new QHBoxLayout();
    dots->addStretch();
    // Each dot is only 8 px high here; its width and colour are set by refresh() from the current
    // page.
    for (int i = 0; i < kSlides; ++i) {
        auto* dot = new QWidget(column);
        dot->setObjectName(QStringLiteral("welcomeDot"));
        dot->setAttribute(Qt::WA_StyledBackground);
        dot->setFixedHeight(8);
        dots->addWidget(dot);
        _dots.append(dot);
    }
    dots->addStretch();
    dots->setSpacing(8);
    v->addLayout(dots);

    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(16, 8, 16, 8);
    bottom->setSpacing(8);
    _back = new QPushButton(column);
    _back->setObjectName(QStringLiteral("welcomeBack"));
    setButtonKind(_back, QStringLiteral("outlined"));
    trButton(_back, QStringLiteral("السابق"));
    // On page 0 go() would clamp this back to 0, but refresh() hides Back there anyway.
    connect(_back, &QPushButton::clicked, this, [this] { go(_page - 1); });
    _next = new QPushButton(column);
    _next->setObjectName(QStringLiteral("welcomeNext"));
    setButtonKind(_next, QStringLiteral("filled"));
    _next->setMinimumHeight(44);
    _back->setMinimumHeight(44);
    // On the last slide the button reads Start and ends the slides instead of moving.
    connect(_next, &QPushButton::clicked, this, [this] {
        if (_page == kSlides - 1) {
            if (_done) _done();
        } else {
            go(_page + 1);
        }
    });
    bottom->addWidget(_back);
    bottom->addWidget(_next, 1);
    v->addLayout(bottom);
    // Next's text is set through i18n::tr in refresh() rather than by trButton, so it must be
    // recomputed when the language changes.
    onLanguageChange(this, [this] { refresh(); });
    addKeys();
    _next->setFocus();
}

// For example, with 6 slides go(7) shows slide 5 and go(-1) shows slide 0. A swipe or arrow past
// either end leaves the page unchanged but still refreshes.
void WelcomeScreen::go(int page) {
    _page = std::clamp(page, 0, kSlides - 1);
    _pager->setCurrentIndex(_page);
    refresh();
}

// Skip is hidden on the last slide and Back on the first. The current dot widens to 22 px in the
// brand colour; the others stay 8 px in grey at 35% opacity.
void WelcomeScreen::refresh() {
    const bool last = _page == kSlides - 1;
    _skip->setVisible(!last);
    _back->setVisible(_page > 0);
    _next->setText(i18n::tr(last ? QStringLiteral("ابدأ") : QStringLiteral("التالي")));
    for (int i = 0; i < _dots.size(); ++i) {
        const bool on = i == _page;
        _dots[i]->setFixedWidth(on ? 22 : 8);
        _dots[i]->setStyleSheet(themed(QStringLiteral("background: %1; border-radius: 4px;")
                                           .arg(on ? QStringLiteral("{brand}") : rgba(colors::kGrey, 0.35))));
    }
}

// A swipe: a drag of the pointer across the pager; toward the reading direction's end is next.
void WelcomeScreen::mousePressEvent(QMouseEvent* event) {
    // Remembers where the drag started, in this widget's coordinates; -1 means no press is
    // pending.
    _pressX = event->position().toPoint().x();
    QWidget::mousePressEvent(event);
}

// dx is positive for a drag to the right. In right-to-left text a rightward drag goes forward;
// otherwise a leftward one does. Example in left-to-right: press at 300, release at 200 gives dx
// −100, so forward is 100 > 60 and go(_page + 1) runs. A drag of 60 px or less in either direction
// does nothing.
void WelcomeScreen::mouseReleaseEvent(QMouseEvent* event) {
    if (_pressX >= 0) {
        const int dx = event->position().toPoint().x() - _pressX;
        const int forward = layoutDirection() == Qt::RightToLeft ? dx : -dx;
        if (forward > 60) go(_page + 1);
        if (forward < -60) go(_page - 1);
    }
    // Cleared so that a later release without a matching press cannot count as a swipe.
    _pressX = -1;
    QWidget::mouseReleaseEvent(event);
}

// The arrow toward the reading direction's end is next; Enter is the Next/Start button.
void WelcomeScreen::addKeys() {
    const auto key = [this](QKeyCombination combination, auto action) {
        // A shortcut, not a key press: a focused button would take the arrows to move the focus,
        // and Enter is no button's own outside a dialog.
        auto* shortcut = new QShortcut(QKeySequence(combination), this);
        // Active only while focus is inside this screen, so the keys do nothing while the screen
        // is not focused.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // forward is in reading order. In right-to-left text, for example, the Right key calls
    // step(1), which goes one page back.
    const auto step = [this](int forward) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        go(_page + (rtl ? -forward : forward));
    };
    key(Qt::Key_Right, [step] { step(1); });
    key(Qt::Key_Left, [step] { step(-1); });
    // Clicking the button rather than calling go() means Enter on the last slide also runs done.
    // Return and the keypad's Enter are both bound.
    key(Qt::Key_Return, [this] { _next->click(); });
    key(Qt::Key_Enter, [this] { _next->click(); });
}

GuideScreen::GuideScreen(services::AppSettings& settings, QWidget* parent)
    : QWidget(parent), _settings(settings) {
    setObjectName(QStringLiteral("guideScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);

    // Stack index 0 is this scroll area. showSlides() adds the slides above it, and done returns
    // here.
    auto* scroll = new QScrollArea(_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("guideBody"));
    body->setStyleSheet(themed(QStringLiteral("QWidget#guideBody { background: {pale}; }")));
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(16, 16, 16, 16);
    auto* column = new QWidget(body);
    column->setMaximumWidth(820);
    centre->addWidget(column);
    auto* v = new QVBoxLayout(column);
    v->setSpacing(14);

    // This button becomes the first card's action; its layout moves it into that card.
    auto* again = new QPushButton(column);
    again->setObjectName(QStringLiteral("guideSlidesAgain"));
    setButtonKind(again, QStringLiteral("outlined"));
    trButton(again, QStringLiteral("شوف الشرايح تاني"));
    connect(again, &QPushButton::clicked, this, &GuideScreen::showSlides);

    struct Card {
        QWidget* art;
        QString title;
        QStringList points;
        QWidget* action;
    };
    // The pictures are created without a parent and adopted by their GuideCard.
    const Card cards[] = {
        {new TovraLogo(90),
         QStringLiteral("توفرا في سطرين"),
         {QStringLiteral(
             "برنامج كاشير ومخزون وحسابات لمحلك، شغال من غير نت وبياناتك محفوظة على جهازك مع نسخة "
             "احتياطية كل يوم.")},
         again},
        {stockArt(),
         QStringLiteral("1. ضيف أصنافك"),
         {QStringLiteral("افتح «الأصناف» وضيف الصنف باسمه وباركوده وسعره وكميته."),
          QStringLiteral("الأصناف الكتير تقدر تدخلها مرة واحدة من نفس الشاشة.")},
         nullptr},
        {sellArt(),
         QStringLiteral("2. بيع"),
         {QStringLiteral("افتح «الوردية والدرج» وابدأ ورديتك."),
          QStringLiteral("من «البيع» اسحب الباركود أو اكتب اسم الصنف."),
          QStringLiteral("دوس «ادفع» واختار طريقة الدفع والفاتورة هتطبع.")},
         nullptr},
        {reportArt(),
         QStringLiteral("3. آخر اليوم"),
         {QStringLiteral("سجّل اللي صرفته من «المصروفات» وبضاعتك الجديدة من «المشتريات»."),
          QStringLiteral("اقفل الوردية من «الوردية والدرج»."), QStringLiteral("شوف مكسبك من «التقارير».")},
         nullptr},
        {managerArt(),
         QStringLiteral("4. افتح المدير على موبايلك"),
         {QStringLiteral("على الكمبيوتر: أيقونة الربط فوق ← «اربط بموبايل المدير»."),
          QStringLiteral("على الموبايل: «أتابع محلي من الموبايل» ← امسح الكود واكتب حسابك.")},
         nullptr},
    };
    for (const Card& card : cards)
        v->addWidget(new GuideCard(card.art, card.title, card.points, card.action, column));
    v->addStretch();
    // setWidget comes after body's layout and cards are built; QScrollArea does not show a widget
    // whose layout is added after setWidget.
    scroll->setWidget(body);
    _stack->addWidget(scroll);
}

void GuideScreen::showSlides() {
    // At most one slides screen at a time. A second call while one is shown is ignored.
    if (_slides) return;
    // firstRun is false, so no language switch appears and the settings are left untouched.
    _slides = new WelcomeScreen(
        _settings,
        [this] {
            // Back to the guide; the slides go once their click has finished.
            _stack->setCurrentIndex(0);
            _slides->deleteLater();
            // Nulling the pointer lets the next showSlides() build a fresh screen starting at
            // slide 0.
            _slides = nullptr;
        },
        false, _stack);
    _stack->addWidget(_slides);
    _stack->setCurrentWidget(_slides);
}

}  // namespace ui
