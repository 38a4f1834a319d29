#pragma once
// The product file dialog of the products screen: export every active product, save a blank
// template, or import a file (product_csv.h, product_csv_import.h). Each action ends with one
// message under the tiles, green or red; a cancelled file dialog says so in green and writes
// nothing. Files are chosen through FileChooser and written whole or not at all.
//
// A user who may not see costs exports the cost column empty, and an import of theirs leaves
// every cost as it was.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>

class QLabel;

namespace ui {

struct ShopContext;

// How an action of the dialog ended; the kind is what callers test, never the text.
struct CsvOutcome {
    enum class Kind { Done, Cancelled, Failed };
    Kind kind = Kind::Done;
    QString message{};
    bool isError() const { return kind == Kind::Failed; }
};

class ProductCsvDialog final : public QDialog {
    Q_OBJECT

  public:
    // shop's catalogue must be set; shop outlives the dialog.
    ProductCsvDialog(ShopContext& shop, QWidget* parent = nullptr);

    // The three actions; each also shows its outcome in the dialog (while it is open).
    QCoro::Task<CsvOutcome> exportCsv();
    QCoro::Task<CsvOutcome> saveTemplate();
    QCoro::Task<CsvOutcome> importPicked();

    // The last outcome's message as shown (empty before the first).
    QString message() const;
    bool messageIsError() const { return _error; }

  private:
    QCoro::Task<CsvOutcome> save(QString fileName, QString text);
    void showOutcome(const CsvOutcome& outcome);

    ShopContext& _shop;
    QLabel* _message = nullptr;
    bool _error = false;
};

// Shows the dialog over context; finishes when it closes.
QCoro::Task<> showProductCsv(QWidget* context, ShopContext& shop);

}  // namespace ui
