// Everything of our Tk layer in one include.
#pragma once

#include "tk/hooks.h"
#include "tk/interp.h"
#include "tk/timer.h"
#include "tk/value.h"
#include "tk/var.h"
#include "tk/widget.h"
