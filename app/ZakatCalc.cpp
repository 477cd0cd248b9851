/*
 * Runs ZakatCalc standalone, ending through exit_now instead of main's return.
 */
#include "host/standalone.h"
#include "tools/tools_daily2.h"

int main(int argc, char** argv) {
    standalone::exit_now(standalone::run<tools_daily2::ZakatCalc>(argc, argv));
}
