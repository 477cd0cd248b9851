// Alert sounds from the desktop's sound theme, played by the sound server
// through libcanberra; the X bell when that cannot play.
#include <canberra.h>

#include <memory>

#include "platform/linux/x11_display.h"
#include "platform/sound.h"

namespace platform {
namespace {

struct ContextCloser {
    void operator()(ca_context* c) const { ca_context_destroy(c); }
};
using Context = std::unique_ptr<ca_context, ContextCloser>;

// One context for the process: a sound keeps playing only while its
// context lives, and beep() returns before the sound ends.
ca_context* context() {
    static Context ctx = [] {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS) return Context();
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Brixmont", nullptr);
        return Context(c);
    }();
    return ctx.get();
}

const char* event_id(Beep kind) {
    switch (kind) {
        case Beep::Simple:
            return "bell";
        case Beep::Default:
            return "message";
    }
    return "bell";
}

void x_bell() {
    Display* d = x11::display();
    if (!d) return;
    x11::guarded(d, [](Display* dd) { XBell(dd, 0); });
}

}  // namespace

void beep(Beep kind) {
    ca_context* c = context();
    if (c && ca_context_play(c, 0, CA_PROP_EVENT_ID, event_id(kind), nullptr) == CA_SUCCESS) return;
    x_bell();
}

}  // namespace platform
