#pragma once
// What the labels screen reaches: the settings (label and scale settings), the catalogue it
// searches and the printing it previews and prints through.
namespace services {
class AppSettings;
class Catalog;
}  // namespace services
namespace print {
class PrintService;
}

namespace ui {

struct LabelServices {
    services::AppSettings& settings;
    services::Catalog& catalog;
    print::PrintService& print;
};

}  // namespace ui
