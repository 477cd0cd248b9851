// What a program that puts a text on the desktop's clipboard says about it
// besides the text.
#pragma once

#include <cstdint>

namespace platform {

enum class ClipboardMark {
    Plain,    // no owner, or an owner that answered without the secret mark
    Secret,   // the owner marks its content as a secret not to be kept
    Unknown,  // the owner did not answer in time or could not be asked
};

struct ClipboardCheck {
    ClipboardMark mark = ClipboardMark::Plain;
    // Which content the answer is about; a text read afterwards belongs to
    // the same content only while clipboard_stamp() still gives this.
    std::uint64_t stamp = 0;
};

// Whether the clipboard's present owner marks its content as a secret
// that clipboard managers must not keep: password managers do this for
// the passwords they copy. Asks the owner only about the mark, never for
// the content. A caller keeps the text only on Plain. It waits for the
// owner's answers (well under a second each), so it belongs on a worker
// thread, never the UI thread; checks from several threads take turns.
// The caller should not be the owner.
ClipboardCheck clipboard_check();

// The present content's stamp (see ClipboardCheck::stamp); cheap, any
// thread.
std::uint64_t clipboard_stamp();

}  // namespace platform
