// The zakat page's fields and its one operation.
#pragma once

#include <vector>

#include "tk/tk.h"
#include "tools/tools_daily2.h"

namespace tools_daily2 {

struct ZakatCalc::Page {
    Page();
    // The amount fields' variables in display order, then the gram price.
    std::vector<tk::Var> amounts;
    tk::Var gram;
    tk::Widget result;
    // Beside each field (amounts, then the gram price): why it cannot count.
    std::vector<tk::Widget> notes;

    // Recomputes the result from the six fields.
    void calc();
};

}  // namespace tools_daily2
