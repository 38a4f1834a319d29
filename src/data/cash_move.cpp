#include "data/cash_move.h"

namespace data {

mireld::ValueMap CashMove::toMap() const {
    return {
        {"id", id},         {"ts", ts},   {"shiftId", shiftId}, {"type", type},
        {"amount", amount}, {"ref", ref}, {"note", note},       {"userName", userName},
    };
}

}  // namespace data
