#pragma once
// The payment methods a sale's payments name, with their labels.
#include "core/constants.h"

namespace data {

class Pay {
  public:
    // Method key to label, in the order the tills offer them; translated at every call so a
    // change of language shows at once.
    static core::LabelMap labels();
};

}  // namespace data
