/*
 * Checks how any thrown error becomes the one Arabic sentence a user reads. A table pairs errors
 * of many types with the exact text expected, from known problems and system error codes to plain
 * exceptions, a thrown int and a null pointer. Further tests vary the prefix and walk the Problem
 * values to see that each known kind has a sentence. Nothing here needs Tk or a display.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "blocks/helpers/user_error.h"
#include "platform/speech.h"

namespace {

using platform::Problem;

// Every kind of error the pages meet, to the user's sentence. The
// sentences are written out here, not taken from the table they check.
TEST(UserErrorLogic, EachKindOfErrorToItsSentence) {
    // An exception_ptr can hold any thrown type, which lets one table carry class objects, an int
    // and no error at all.
    struct Case {
        std::exception_ptr error;
        std::string shown;
    };
    // The parameter keeps each argument's own type, so a SpeechError is stored as a SpeechError
    // and not cut down to a base class.
    auto as_ptr = [](auto e) { return std::make_exception_ptr(e); };
    auto sys = [](std::errc c) { return std::system_error(std::make_error_code(c), "write x"); };
    // Known kinds and codes give a fixed sentence and drop the technical text; different codes may
    // share one, as no_space_on_device and file_too_large do. Unknown errors keep their text,
    // trimmed of outer blanks: "  out.mp3: Disk full\n" loses two spaces and the newline. The
    // marks U+2068 and U+2069 isolate it, so left-to-right text doesn't disturb the Arabic around
    // it. With no text to show, the colon goes too.
    const Case cases[] = {
        {as_ptr(
             platform::SpeechError("speech engine unavailable: ENOENT", Problem::no_speech_engine)),
         "✖ مفيش محرك أصوات على الجهاز"},
        {as_ptr(platform::SpeechError("no such voice: ar", Problem::no_voice)),
         "✖ الصوت اللي اخترته مش موجود أو مش شغال. اختار صوت تاني من القايمة"},
        {as_ptr(platform::SpeechError("no sound server: Connection refused",
                                      Problem::no_sound_server)),
         "✖ مش لاقي خدمة الصوت على الجهاز، فمش هقدر أشغّل الكلام. اتأكد إن الصوت شغال، أو احفظ "
         "الكلام كملف"},
        {as_ptr(platform::ProblemError(Problem::no_ffmpeg, "no ffmpeg")),
         "✖ البرنامج محتاج FFmpeg عشان يحوّل الصوت والفيديو ومش لاقيه: نزّل FFmpeg وحطه جنب "
         "البرنامج أو في مسار النظام (PATH)"},
        {as_ptr(platform::ProblemError(Problem::not_media,
                                       "a.mp4: Invalid data found when processing input")),
         "✖ الملف ده مش فيديو أو بايظ، ومقدرتش أقراه. جرّب ملف تاني"},
        {as_ptr(platform::ProblemError(Problem::no_audio_stream,
                                       "Output file #0 does not contain any stream")),
         "✖ الفيديو ده مفيهوش صوت، فمفيش حاجة تتطلّع منه"},
        {as_ptr(sys(std::errc::no_space_on_device)), "✖ مفيش مساحة كفاية على القرص"},
        {as_ptr(sys(std::errc::file_too_large)), "✖ مفيش مساحة كفاية على القرص"},
        {as_ptr(sys(std::errc::permission_denied)), "✖ مفيش صلاحية للكتابة في الفولدر ده"},
        {as_ptr(sys(std::errc::read_only_file_system)), "✖ مفيش صلاحية للكتابة في الفولدر ده"},
        {as_ptr(std::filesystem::filesystem_error(
             "rename", std::make_error_code(std::errc::no_such_file_or_directory))),
         "✖ الفولدر ده مش موجود"},
        {as_ptr(platform::WavWriteError("cannot write a.wav",
                                        std::make_error_code(std::errc::no_space_on_device))),
         "✖ مفيش مساحة كفاية على القرص"},
        // Nothing to act on: a short Arabic text, then the technical line.
        {as_ptr(std::runtime_error("  out.mp3: Disk full\n")),
         "✖ مقدرتش أكمّل: \u2068out.mp3: Disk full\u2069"},
        {as_ptr(sys(std::errc::io_error)),
         "✖ مقدرتش أكمّل: \u2068" + std::string(sys(std::errc::io_error).what()) + "\u2069"},
        {as_ptr(platform::SpeechError("speech failed: internal error")),
         "✖ مقدرتش أكمّل: \u2068speech failed: internal error\u2069"},
        {as_ptr(std::runtime_error("")), "✖ مقدرتش أكمّل"},
        {as_ptr(42), "✖ مقدرتش أكمّل"},
        {nullptr, "✖ مقدرتش أكمّل"},
        // A message the program wrote in Arabic stands as it is.
        {as_ptr(std::runtime_error("مقدرتش أحفظ «a.wav»: Input/output error")),
         "✖ مقدرتش أحفظ «a.wav»: Input/output error"},
    };
    // EXPECT and not ASSERT, so one wrong sentence doesn't hide the rows after it.
    for (const auto& c : cases) EXPECT_EQ(helpers::user_error("✖ ", c.error), c.shown);
}

TEST(UserErrorLogic, ThePagesPrefixLeadsAndTheSentenceIsTheSame) {
    // Passed below as the exception object itself, where the table above hands over an
    // exception_ptr; both forms must give the same sentence.
    const platform::ProblemError e(Problem::no_space, "x: No space left on device");
    EXPECT_EQ(helpers::user_error("حصل خطأ: ", e), "حصل خطأ: مفيش مساحة كفاية على القرص");
    // An empty prefix adds nothing, not even a space: any separator has to be part of the prefix
    // the page passes.
    EXPECT_EQ(helpers::user_error("", e), "مفيش مساحة كفاية على القرص");
    EXPECT_EQ(helpers::user_error("حصل خطأ: ", std::runtime_error("ffmpeg failed")),
              "حصل خطأ: مقدرتش أكمّل: \u2068ffmpeg failed\u2069");
}

TEST(UserErrorLogic, EveryProblemButOtherHasASentence) {
    // Relies on the values running without gaps from no_speech_engine to folder_gone. A kind added
    // after folder_gone is not reached until the upper bound is moved to it.
    for (int p = static_cast<int>(Problem::no_speech_engine);
         p <= static_cast<int>(Problem::folder_gone); ++p)
        EXPECT_FALSE(helpers::problem_sentence(static_cast<Problem>(p)).empty()) << p;
    // The empty string marks a kind that has no sentence of its own.
    EXPECT_TRUE(helpers::problem_sentence(Problem::other).empty());
}

}  // namespace
