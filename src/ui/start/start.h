#pragma once
// Start-up of the shop face: builds the services (Services::init) and, when that succeeds,
// keeps them in the front it answers, applies the UI and receipt languages from the settings, gives the sync
// its quit callback, starts it without waiting, marks start-up finished and shows the root
// window. When building the services throws, the fatal screen is the whole program and
// nothing else starts: the front holds no services, the sync never starts, and the screen
// speaks the UI language the data folder tells without being opened (Arabic when it tells
// none), the trouble in words above the error's own text.
#include "services/services.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace ui {

class AppFace;
class ManagerFace;
class Session;
class ShiftState;
struct ShopContext;

struct ShopFront {
    ShopFront();
    ~ShopFront();
    ShopFront(ShopFront&&) noexcept;
    ShopFront& operator=(ShopFront&&) noexcept;

    // The services every screen reaches through the context below; destroyed last.
    std::unique_ptr<services::Services> services;
    std::unique_ptr<Session> session;
    std::unique_ptr<ManagerFace> manager;
    std::unique_ptr<AppFace> face;
    std::unique_ptr<ShopContext> shop;
    std::unique_ptr<ShiftState> shift;
    // The root window, or the fatal screen; destroyed first.
    std::unique_ptr<QWidget> window;
    bool started = false;
    QString error;  // the fatal screen's message: the trouble in words, then the error's text
    QString title;  // the fatal screen's headline; empty for the general one
};

// The fatal screen's headline for a start-up failure: that the shop is already open in another
// window when the data folder is held by another program, that the disk is full (free space,
// then open again) when it is, else empty (the general headline).
QString startFailureTitle(const std::exception& error);
// The fatal screen's message for a start-up failure: the trouble in the person's words, a blank
// line, then the error's own text for support (C++ keeps no stack trace to show beside it).
QString startFailureMessage(const std::exception& error);

// Makes the manager face the window offers; none gives the stand-in that never opens.
using ManagerFaceMaker = std::function<std::unique_ptr<ManagerFace>()>;

ShopFront startShop(const services::StartOptions& options = {}, const ManagerFaceMaker& makeManager = {});

}  // namespace ui
