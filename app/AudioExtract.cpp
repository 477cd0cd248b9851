/*
 * Runs the AudioExtract tool standalone and hands its result to exit_now.
 */
#include "host/standalone.h"
#include "tools/tools_video.h"

int main(int argc, char** argv) {
    standalone::exit_now(standalone::run<tools_video::AudioExtract>(argc, argv));
}
