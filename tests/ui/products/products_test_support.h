#pragma once
// What the catalogue screens' tests share: the back-office fixture with helpers that answer the
// shared dialogs and read the toast.
#include "../backoffice_fixture.h"
#include "../dialog_answers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace productstest {

class CatalogueTest : public uitest::BackOfficeTest {
  protected:
    // Answers the confirmation on top.
    void answerConfirm(bool yes) {
        QApplication::processEvents();
        QDialog* d = dialog(QStringLiteral("confirmDialog"));
        ASSERT_TRUE(d);
        if (yes)
            d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        else
            d->reject();
        QApplication::processEvents();
    }
    static void click(QWidget* parent, const char* name) {
        auto* b = parent ? parent->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
        ASSERT_TRUE(b) << name;
        b->click();
        QApplication::processEvents();
    }
    static QString toastText(QWidget* context) {
        const auto bars = context->window()->findChildren<QLabel*>(QStringLiteral("toast"));
        for (QLabel* l : bars)
            if (l->isVisible()) return l->text();
        return {};
    }
    // The stored product as a fresh read of the main database gives it.
    data::Product stored(const QString& id) {
        services::Catalog fresh(*_services->db, settings(), *_services->clock);
        fresh.load();
        return fresh.products().value(id);
    }
};

}  // namespace productstest
