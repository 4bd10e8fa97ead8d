// SPDX-License-Identifier: MIT
#include "escape_watch.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

class EscapeWatch::Filter final : public QObject {
  public:
    bool pressed = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape)
            pressed = true;
        // The event goes on to the windows as before.
        return QObject::eventFilter(watched, event);
    }
};

EscapeWatch::EscapeWatch() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    filter = std::make_unique<Filter>();
    application->installEventFilter(filter.get());
}

EscapeWatch::~EscapeWatch() {
    // OpenCV keeps its Qt application to the end of the program.
    if (filter != nullptr && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(filter.get());
}

bool EscapeWatch::pressed() const {
    return filter != nullptr && filter->pressed;
}
