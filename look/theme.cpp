/*
 * Gives install and style empty bodies, so calling them changes nothing.
 */
#include "look/theme.h"

namespace theme {

void install() {}

void style(const tk::Widget& root) { (void)root; }

}  // namespace theme
