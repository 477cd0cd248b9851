// What a program that puts a text on the desktop's clipboard says about it
// besides the text.
#pragma once

namespace platform {

// True when the clipboard's present owner marks its content as a secret
// that clipboard managers must not keep: password managers do this for
// the passwords they copy. Asks the owner only about the mark, never for
// the content. False when there is no owner, no mark, no display, or the
// owner does not answer in time. UI thread; it waits for the owner's
// answer (well under a second), so the caller should not be the owner.
bool clipboard_marked_secret();

}  // namespace platform
