/*
 * Keeps the program-wide language-switch callback and builds the inactive manager face's root
 * view: a centred plain-text notice and a back button between two stretches.
 */
#include "ui_kit/manager_face.h"

#include "core/i18n.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

std::function<void(const QString&)>& onLangChanged() {
    // A function-local static, so it lives for the whole program; calling it while empty throws
    // std::bad_function_call.
    static std::function<void(const QString&)> callback;
    return callback;
}

QWidget* InactiveManagerFace::createRoot(std::function<void()> switchBack, QWidget* parent) {
    auto* root = new QWidget(parent);
    root->setObjectName(QStringLiteral("managerRoot"));
    auto* layout = new QVBoxLayout(root);
    auto* label = new QLabel(i18n::tr(QStringLiteral("وش المدير مش متاح في النسخة دي")), root);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    auto* back = new QPushButton(i18n::tr(QStringLiteral("رجوع")), root);
    // The lambda copies switchBack, and root is the connection's context, so the lambda lives as
    // long as root.
    QObject::connect(back, &QPushButton::clicked, root, [switchBack] { switchBack(); });
    layout->addStretch();
    layout->addWidget(label);
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch();
    return root;
}

}  // namespace ui
