/*
 * Runs TextToSpeech standalone; its result returns from main, so static destructors run.
 */
#include "host/standalone.h"
#include "tools/tools_daily2.h"

int main(int argc, char** argv) { return standalone::run<tools_daily2::TextToSpeech>(argc, argv); }
