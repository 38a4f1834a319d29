#pragma once
// The checkout's code entry: the code field with its clear and add buttons, the live name search
// with its list under the field (Down and Up choose a row of it, Enter adds the row chosen), and
// the scanner's codes told from typing by the window's scanner rhythm (scan_rhythm.h), every key
// timed by its own event: a scan of at least kMinDigits digits (a quantity prefix such as "3*"
// aside) without an end key submits itself kSubmitDelayMs after its last key when the catalogue
// knows it (one delay more when the window was held up, so that keys queued behind come first),
// an unknown one only once the scanner's longest stall has passed (its rest may still come), or
// at once when the next code starts first (after a pause, or after a stall of the scanner when
// the catalogue knows the code before it as it stands). A scan's Tab is the field's Enter and
// leaves the keyboard in the field, and a code a scan left in the field is replaced by the next
// key, as a refused code is. The name search waits for a scan to end; typing by hand keeps its
// live search. While the counter shows, a key that no widget of its window took (the rail after
// a click, a tile, the window itself) goes to the field, wherever the keyboard was left: a scan
// is never typed into nothing, and a widget that takes typing (the calculator) keeps a person's
// keys.
//
// What a submitted code means is the screen's: the entry hands it the text, and the screen says
// whether it was taken (the field empties) or refused (the text is selected for the next scan).
#include "data/product.h"
#include "ui/scanner/scan_rhythm.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace services {
class Catalog;
}

namespace ui {

class CodeEntry final : public QWidget {
    Q_OBJECT

  public:
    struct Hooks {
        // Enter, the add button, a scan's Tab or the end of a scan without an end key, with the
        // field's text, and whether a scanner sent it (the scan's end key or its end).
        std::function<void(QString text, bool scanned)> submit;
        // A row of the search list was tapped, with its product as the catalogue holds it now.
        std::function<void(data::Product product)> pick;
        // Whether a scan that just ended may still submit itself (the screen is shown).
        std::function<bool()> live;
    };

    // The fewest digits of a code that submits itself, and how long after its last key.
    static constexpr int kMinDigits = ScanRhythm::kScanKeys;
    // A code the catalogue knows is submitted this long after its last key (or when the next
    // code starts first).
    // A code the catalogue does not know waits out the scanner's longest stall before it is.
    static constexpr int kSubmitDelayMs = 350;

    // catalog outlives the entry.
    CodeEntry(const services::Catalog& catalog, Hooks hooks, QWidget* parent = nullptr);
    ~CodeEntry() override;

    QLineEdit* field() const { return _field; }
    // The products the live search found, none while nothing is searched.
    const std::optional<QList<data::Product>>& results() const { return _results; }

    void focusField();
    // The code was taken: the pending submit and search end, the field and the list empty.
    void accepted();
    // The code was refused: its text is selected, so the next scan replaces it.
    void refused();
    // The scanned code still waiting to submit itself (one sent without an end key), taken from
    // the entry: it submits itself no more, and the caller submits it. None when no code waits.
    std::optional<QString> takePending();
    // A code that named several products: they become the list.
    void showResults(QList<data::Product> found);

  signals:
    // The list's products changed (the catalogue beside shows them instead of its own).
    void resultsChanged();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct ShownRow {
        QString sig;
        QPointer<QWidget> widget;
    };
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A key press in the field: true when it is taken here (a scan's Tab).
    bool onFieldKey(const QKeyEvent& key);
    void onEdited(const QString& text);
    // A key a scanner sends that came back unused from the widgets of the counter's window (the
    // rail after a click, a tile, the window itself) goes to the code field: true when it was
    // taken there.
    bool takeStrayKey(const QKeyEvent& key, QWidget* target);
    // The scanned code whose submit waits is one the catalogue knows as it stands.
    bool pendingIsWholeCode() const;
    // The scanned code that waits, its quantity prefix aside, is one the catalogue knows.
    bool knowsPending() const;
    // Submits the scanned code that waits, now.
    void submitPending();
    // Marks the row at index of the list as chosen (-1: none) and brings it into view.
    void choose(int index);
    // Adds the listed product of that id, as the catalogue holds it now.
    void pickRow(const QString& id);
    void searchNow(const QString& text);
    void scheduleResults();
    void rebuildResults();
    // Empties the field and the list.
    void reset();

    const services::Catalog& _catalog;
    Hooks _hooks;
    ScanRhythm::Beat _keyBeat;  // the beat of the key press whose edit comes next
    bool _scanEnd = false;      // the end key pressed last in the field closed a scan
    QLineEdit* _field = nullptr;
    QPushButton* _clearText = nullptr;
    QWidget* _resultsBox = nullptr;
    // The live search list, kept while the entry lives, and its rows by product id.
    QWidget* _resultsList = nullptr;
    QHash<QString, ShownRow> _resultRows;
    QScrollArea* _resultsScroll = nullptr;
    QStringList _shownIds;  // the list's products, top to bottom
    int _chosen = -1;       // the row Down and Up chose, -1 for none
    std::optional<QList<data::Product>> _results;
    QTimer _scanTimer;
    QElapsedTimer _sinceScanEdit;  // since the edit that started _scanTimer; invalid once it was late
    bool _stallWaited = false;     // an unknown code waited out the scanner's longest stall
    QTimer _searchTimer;  // the name search held back while a scan arrives
    QString _scanText;
    bool _resultsDirty = false;
};

}  // namespace ui
