#include "platform/speech.h"

namespace platform {

std::shared_ptr<SpeechEngine> make_speech_engine() { throw SpeechError("no speech engine yet"); }

}  // namespace platform
